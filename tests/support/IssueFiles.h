// Builders for the data files, for tests that write small issues of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viewers/Records.h"

struct TestRecord {
  std::string Title = "A Title", Author = "An Author";
  std::vector<std::string> Lines;
  int LineCount = -1;  // as stored; -1: the number of Lines
  int TitleLength = -1, AuthorLength = -1, LineLength = -1;  // stored length bytes, when forced
};

// One 24,356-byte record.
std::string ContentRecordBytes(const TestRecord& record);
// Lines "Line 1" ... "Line n".
TestRecord NumberedArticle(int lines);
// An archive of records: record 0 is a filler, then the given records from 1 on.
std::string ContentArchive(const std::vector<TestRecord>& fromRecordOne);
// A palette file: entry i is (i % 64, (i / 4) % 64, 63 - i % 64).
std::string PaletteFile();
std::string PictureFrames(int count);  // frame n filled with the value n + 1
