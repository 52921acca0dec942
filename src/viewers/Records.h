// The records of the archives. ZARPH.TDF and ZARPH.ADF hold ContentRecords of
// 24,356 bytes, ZARPH.VDF PictureFrames of 64,000 bytes; a record is found by its number
// alone. Numbers are little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "pc/Platform.h"
#include "texttables/IssueFileNames.h"

constexpr uint32_t ContentRecordSize = 24356;
constexpr uint32_t PictureFrameSize = 64000;

constexpr int TitleCapacity = 25;
constexpr int LineCapacity = 80;
constexpr int LineSlots = 300;
constexpr int LineSlotSize = 1 + LineCapacity;

// Field offsets within a ContentRecord.
constexpr int TitleOffset = 0;
constexpr int AuthorOffset = 26;
constexpr int LinesOffset = 52;
constexpr int LineCountOffset = LinesOffset + LineSlots * LineSlotSize;  // 24,352
constexpr int ReservedOffset = LineCountOffset + 2;

static_assert(ReservedOffset + 2 == int(ContentRecordSize));

// One record as it was read, with its fields taken within their bounds: a length byte above
// its field's capacity is cut to the capacity.
struct ContentRecord {
  ShortString<TitleCapacity> Title;
  ShortString<TitleCapacity> Author;
  std::array<ShortString<LineCapacity>, LineSlots> Lines;
  int16_t LineCount = 0;  // as stored; see UsedLines
};

// The program's one record buffer, which the article reader and the ANSI show fill in turn.
extern ContentRecord RecordBuffer;

// The slots in use: LineCount taken into 0 to 300.
int UsedLines(const ContentRecord& record);

void DecodeContentRecord(std::span<const uint8_t, ContentRecordSize> bytes, ContentRecord& record);

// The four steps of reading a record. Each ends the program with the runtime error report
// when it fails.
void OpenArchive(DataFile& file, std::string_view name, uint32_t recordSize);
void PositionArchive(DataFile& file, uint8_t recordNumber);
void ReadContentRecord(DataFile& file);
void ReadPictureFrame(DataFile& file, uint8_t* frame);
void CloseArchive(DataFile& file);
