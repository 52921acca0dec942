/*
 * Builds issue data files as byte strings in memory. A record starts as zeroes and gets its fields
 * patched in at fixed offsets, so unused slots stay zero; an archive is such records end to end,
 * which puts record n at n times the record size.
 */
#include "support/IssueFiles.h"

#include <algorithm>

namespace {

// Writes a length byte, then the text cut at `capacity`. A forced length is stored as given and
// changes nothing in the text, so the two can be made to disagree.
void PutField(std::string& bytes, int offset, const std::string& text, int capacity, int forcedLength) {
  const int length = forcedLength >= 0 ? forcedLength : int(std::min<size_t>(text.size(), size_t(capacity)));
  bytes[size_t(offset)] = char(length);
  for (int i = 0; i < capacity && i < int(text.size()); ++i) bytes[size_t(offset + 1 + i)] = text[size_t(i)];
}

}  // namespace

std::string ContentRecordBytes(const TestRecord& record) {
  std::string bytes(ContentRecordSize, '\0');
  PutField(bytes, TitleOffset, record.Title, TitleCapacity, record.TitleLength);
  PutField(bytes, AuthorOffset, record.Author, TitleCapacity, record.AuthorLength);
  for (size_t i = 0; i < record.Lines.size() && i < size_t(LineSlots); ++i) {
    PutField(bytes, LinesOffset + int(i) * LineSlotSize, record.Lines[i], LineCapacity, record.LineLength);
  }
  // Other negative counts are stored as they stand, low byte first: -2 becomes FE FF.
  const int count = record.LineCount >= -32768 && record.LineCount != -1 ? record.LineCount : int(record.Lines.size());
  bytes[LineCountOffset] = char(count & 0xFF);
  bytes[LineCountOffset + 1] = char((count >> 8) & 0xFF);
  return bytes;
}

TestRecord NumberedArticle(int lines) {
  TestRecord record;
  for (int i = 1; i <= lines; ++i) record.Lines.push_back("Line " + std::to_string(i));
  return record;
}

std::string ContentArchive(const std::vector<TestRecord>& fromRecordOne) {
  TestRecord filler;
  filler.Title = "Record zero";
  std::string bytes = ContentRecordBytes(filler);
  for (const TestRecord& r : fromRecordOne) bytes += ContentRecordBytes(r);
  return bytes;
}

std::string PaletteFile() {
  std::string bytes;
  // Entry 70, for example, is 6, 17, 57.
  for (int i = 0; i < 256; ++i) {
    bytes += char(i % 64);
    bytes += char((i / 4) % 64);
    bytes += char(63 - i % 64);
  }
  return bytes;
}

std::string PictureFrames(int count) {
  std::string bytes;
  for (int n = 0; n < count; ++n) bytes += std::string(PictureFrameSize, char(n + 1));
  return bytes;
}
