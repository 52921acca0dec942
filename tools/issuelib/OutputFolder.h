// The folder zarph-issue build and extract write: made whole in a private folder beside
// OUTDIR and moved into its place only when everything in it was written, so that a failure
// leaves OUTDIR as it was, and nothing met on the way (a symbolic link planted in OUTDIR, a
// folder in a file's place) is ever written through.
//
// An OUTDIR that exists is replaced only when it is empty or holds nothing but what the
// command writes (its earlier output); anything else stops the command unless it was told to
// replace OUTDIR whole (--force). An OUTDIR that is, or holds, one of the command's inputs
// is never replaced.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Whether a command writes an entry of this name: a file at the top (folder ""), a folder at
// the top, or a file in one of those folders.
using OutputLayout = std::function<bool(const std::string& folder, const std::string& name, bool isFolder)>;

// Whether `name` is `prefix`, a number and `extension` ("tdf004.txt", "channel-1.ogg"): the
// numbered files of a layout.
bool NumberedName(const std::string& name, std::string_view prefix, std::string_view extension);

class OutputFolder {
 public:
  OutputFolder() = default;
  ~OutputFolder();  // removes the private folder if Commit was not reached
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // Checks OUTDIR and makes the private folder; false with `error` saying what is in the way.
  bool Begin(const std::string& target, const OutputLayout& layout, bool replace, const std::vector<std::string>& inputs,
             std::string& error);
  // A folder, or a file with all of `bytes`, at `relative` inside; every write and the close
  // are checked, and the error names the file as it will be in OUTDIR.
  bool MakeFolder(const std::string& relative, std::string& error);
  bool Write(const std::string& relative, std::string_view bytes, std::string& error);
  // The same for a file written in pieces: `fill` gets a writer and says whether it wrote.
  bool WriteStreamed(const std::string& relative, const std::function<bool(const std::function<bool(std::string_view)>&)>& fill,
                     std::string& error);
  // Moves the finished folder into OUTDIR's place, and removes what was there.
  bool Commit(std::string& error);

  std::string Shown(const std::string& relative) const { return target_ + "/" + relative; }
  // The private folder, where what was written can be read back before Commit.
  const std::string& Written() const { return staging_; }

 private:
  std::string target_, staging_;
  int stagingFd_ = -1;
};
