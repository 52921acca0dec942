#include "issuelib/IssueWarnings.h"

#include <strings.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "issuelib/AnsiImport.h"
#include "viewers/ArticleReader.h"

namespace fs = std::filesystem;

namespace {

// The archive's bytes, found as the reader finds it: as written, else in any case. Empty
// when it cannot be read; check reports that as a fault of its own.
std::string ReadArchive(const std::string& directory, const std::string& name) {
  fs::path path = fs::path(directory) / name;
  std::error_code unreadable;
  if (!fs::is_regular_file(path, unreadable)) {
    for (const fs::directory_entry& e : fs::directory_iterator(directory, unreadable)) {
      if (strcasecmp(e.path().filename().c_str(), name.c_str()) == 0) path = e.path();
    }
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

template <typename Each>
void ForEachRecord(const std::string& bytes, Each each) {
  for (size_t r = 0; (r + 1) * ContentRecordSize <= bytes.size(); ++r) {
    ContentRecord record;
    DecodeContentRecord(std::span<const uint8_t, ContentRecordSize>(
                            reinterpret_cast<const uint8_t*>(bytes.data()) + r * ContentRecordSize, ContentRecordSize),
                        record);
    each(r, record);
  }
}

}  // namespace

std::vector<std::string> ArticleWidthWarnings(const std::vector<std::string>& lines) {
  std::vector<std::string> warnings;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() > size_t(ArticleTextWidth)) {
      warnings.push_back("line " + std::to_string(i + 1) + " has " + std::to_string(lines[i].size()) +
                         " characters; the article reader's window shows 73 a line, so it wraps and pushes "
                         "the lines below it down");
    }
  }
  return warnings;
}

std::vector<std::string> IssueWarnings(const std::string& directory) {
  std::vector<std::string> warnings;
  ForEachRecord(ReadArchive(directory, std::string(ArticleFileName)), [&](size_t r, const ContentRecord& record) {
    std::vector<std::string> lines;
    for (int i = 0; i < UsedLines(record); ++i) lines.emplace_back(record.Lines[size_t(i)].View());
    for (const std::string& w : ArticleWidthWarnings(lines)) {
      warnings.push_back(std::string(ArticleFileName) + " record " + std::to_string(r) + ": " + w);
    }
  });
  ForEachRecord(ReadArchive(directory, std::string(AnsiFileName)), [&](size_t r, const ContentRecord& record) {
    for (const std::string& w : ScreenRecordNotes(record)) {
      warnings.push_back(std::string(AnsiFileName) + " record " + std::to_string(r) + ": " + w);
    }
  });
  return warnings;
}
