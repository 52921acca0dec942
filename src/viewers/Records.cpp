/*
 * Takes archive records from disk in fixed order on one DataFile: open, position, read, close,
 * with the result of each step handed to CheckIo. Article and ANSI records are decoded into the
 * shared RecordBuffer, which the next such read overwrites.
 */
#include "viewers/Records.h"

#include <algorithm>

ContentRecord RecordBuffer;

namespace {

std::string_view Field(std::span<const uint8_t> bytes, int offset, int capacity) {
  // A length byte of 200 in an 80-character slot counts as 80, so the view never runs into the
  // next slot.
  const int length = std::min<int>(bytes[offset], capacity);
  return {reinterpret_cast<const char*>(bytes.data() + offset + 1), size_t(length)};
}

}  // namespace

int UsedLines(const ContentRecord& record) { return std::clamp<int>(record.LineCount, 0, LineSlots); }

void DecodeContentRecord(std::span<const uint8_t, ContentRecordSize> bytes, ContentRecord& record) {
  record.Title = Field(bytes, TitleOffset, TitleCapacity);
  record.Author = Field(bytes, AuthorOffset, TitleCapacity);
  for (int i = 0; i < LineSlots; ++i) record.Lines[i] = Field(bytes, LinesOffset + i * LineSlotSize, LineCapacity);
  // Low byte first: 0x2C, 0x01 gives 300, and 0xFF, 0xFF gives -1, which UsedLines turns into 0.
  record.LineCount = int16_t(bytes[LineCountOffset] | bytes[LineCountOffset + 1] << 8);
}

void OpenArchive(DataFile& file, std::string_view name, uint32_t recordSize) {
  CheckIo(file, file.Open(name, recordSize));
}

void PositionArchive(DataFile& file, uint8_t recordNumber) { CheckIo(file, file.Seek(recordNumber)); }

void ReadContentRecord(DataFile& file) {
  static std::array<uint8_t, ContentRecordSize> bytes;
  CheckIo(file, file.Read(bytes.data(), 1));
  DecodeContentRecord(bytes, RecordBuffer);
}

void ReadPictureFrame(DataFile& file, uint8_t* frame) { CheckIo(file, file.Read(frame, 1)); }

void CloseArchive(DataFile& file) { CheckIo(file, file.Close()); }
