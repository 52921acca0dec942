// The issue tool's readers on any bytes, as people hand them files: a catalogue, an issue
// folder as `check` reads it with one of its seven files fuzzed and the sample issue's others
// beside it, and a PNG source. The first byte chooses the reader; for the issue folder the
// second chooses the file. Every reader must answer with a result or a message, never crash,
// hang or take memory out of proportion to the file.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "issuelib/Catalogue.h"
#include "issuelib/InputFile.h"
#include "issuelib/IssueCheck.h"
#include "issuelib/PngFiles.h"
#include "issuelib/TitlesFile.h"

namespace IssueToolFuzz {

enum class Reader : uint8_t { Catalogue, IssueFolder, PngSource, Count };

// The files of an issue folder, in the order the second byte counts them.
constexpr std::array<const char*, 7> IssueFiles = {"ZARPH.TDF", "ZARPH.ADF", "ZARPH.VDF", "ZARPH.001",
                                                   "ZARPH.002", "ZARPH.003", "ZARPH.TTL"};
constexpr const char* PngSourceName = "source.png";
// The sides build wants of a picture source: the picture mode's.
constexpr int PictureWidth = 320, PictureHeight = 200;

// A folder for the run, in memory where the system has one, holding the sample issue; each
// input writes its file there and puts the sample's back after. Removed at the run's end.
class ScratchIssueFolder {
 public:
  static ScratchIssueFolder& Get() {
    static ScratchIssueFolder folder;
    return folder;
  }
  const std::string& Path() const { return path_; }
  // Writes `bytes` as `name`, runs `read`, and gives the folder back as it was.
  template <typename Read>
  void WithFile(const char* name, std::string_view bytes, Read read) {
    Write(name, bytes);
    read();
    const auto original = sample_.find(name);
    if (original != sample_.end()) {
      Write(name, original->second);
    } else {
      std::remove((path_ + "/" + name).c_str());
    }
  }

 private:
  ScratchIssueFolder() {
    std::string pattern = (std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") +
                          std::string("/zarph-issue-fuzz-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("IssueToolFuzz: mkdtemp");
      std::abort();
    }
    path_ = pattern;
    for (const char* name : IssueFiles) {
      std::ifstream in(std::string(ZARPH_SAMPLE_ISSUE) + "/" + name, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "IssueToolFuzz: the sample issue's %s is missing from %s\n", name, ZARPH_SAMPLE_ISSUE);
        std::abort();
      }
      std::string& bytes = sample_[name];
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      Write(name, bytes);
    }
  }
  ~ScratchIssueFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  void Write(const char* name, std::string_view bytes) const {
    std::ofstream out(path_ + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }

  std::string path_;
  std::map<std::string, std::string> sample_;
};

inline void RunInput(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const auto reader = Reader(data[0] % uint8_t(Reader::Count));
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string error;
  switch (reader) {
    case Reader::Catalogue: {
      Catalogue catalogue;
      if (!ParseCatalogue(std::string(rest), catalogue, error)) return;
      // What build makes of a catalogue that parses: the titles file's lines and its warnings.
      IssueTitleList titles;
      std::string missing;
      CatalogueTitles(catalogue, titles, missing);
      LongTitleWarnings(catalogue);
      return;
    }
    case Reader::IssueFolder: {
      if (rest.empty()) return;
      const char* name = IssueFiles[uint8_t(rest[0]) % IssueFiles.size()];
      rest.remove_prefix(1);
      ScratchIssueFolder& folder = ScratchIssueFolder::Get();
      folder.WithFile(name, rest, [&] { CheckIssue(folder.Path()); });
      return;
    }
    case Reader::PngSource: {
      ScratchIssueFolder& folder = ScratchIssueFolder::Get();
      // As build decodes a picture: a stream of any length, its sides checked in its header.
      folder.WithFile(PngSourceName, rest, [&] {
        InputFile file;
        PngPicture picture;
        if (file.Open(folder.Path() + "/" + PngSourceName, INT64_MAX, "a picture", error)) {
          ReadPng(file, PictureWidth, PictureHeight, picture, error);
        }
      });
      return;
    }
    case Reader::Count:
      return;
  }
}

}  // namespace IssueToolFuzz
