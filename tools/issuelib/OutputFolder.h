// The folder zarph-issue build, extract and web write: made whole in a private folder beside
// OUTDIR and moved into its place only when everything in it was written, so that a failure
// leaves OUTDIR as it was, and nothing met on the way (a symbolic link planted in OUTDIR, a
// folder in a file's place) is ever written through.
//
// An OUTDIR that exists is replaced only when it is empty or holds nothing but what the
// command writes (its earlier output); anything else stops the command unless it was told to
// replace OUTDIR whole (--force). The same rule holds at the end for whatever is at OUTDIR
// then, made or changed while the command ran: what is not the command's own is left where
// it is, and the finished output is kept in a folder of its own beside it. An OUTDIR that
// is, or holds, one of the command's inputs is never replaced.
//
// The private folder is removed when the command fails, and when SIGINT, SIGTERM or SIGHUP
// ends it. One that a command killed outright left behind carries a marker naming the
// command and OUTDIR, and the next run of that command into that OUTDIR removes it.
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

// The first bytes of `name` that fit in `maxBytes`, cut before a UTF-8 character rather than
// inside one.
std::string CutName(const std::string& name, size_t maxBytes);

class OutputFolder {
 public:
  OutputFolder() = default;
  ~OutputFolder();  // removes the private folder if Commit was not reached
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // Checks OUTDIR, removes the private folders that earlier runs of `command` into it left,
  // saying so on standard error, and makes its own; false with `error` saying what is in the
  // way.
  bool Begin(const std::string& target, const std::string& command, const OutputLayout& layout, bool replace,
             const std::vector<std::string>& inputs, std::string& error);
  // A folder, or a file with all of `bytes`, at `relative` inside; every write and the close
  // are checked, and the error names the file as it will be in OUTDIR.
  bool MakeFolder(const std::string& relative, std::string& error);
  bool Write(const std::string& relative, std::string_view bytes, std::string& error);
  // The same for a file written in pieces: `fill` gets a writer and says whether it wrote.
  bool WriteStreamed(const std::string& relative, const std::function<bool(const std::function<bool(std::string_view)>&)>& fill,
                     std::string& error);
  // Moves the finished folder into OUTDIR's place, and removes what was there when it may
  // be replaced; otherwise false, the finished folder kept beside OUTDIR and `error` naming it.
  bool Commit(std::string& error);

  std::string Shown(const std::string& relative) const { return target_ + "/" + relative; }
  // The private folder, where what was written can be read back before Commit.
  const std::string& Written() const { return staging_; }

 private:
  bool MakeStaging(std::string& error);
  void RemoveStale();
  bool HoldsAnInput(std::string& reason) const;
  bool Keep(const std::string& reason, std::string& error);
  void Forget();  // the private folder is no longer this run's to remove
  std::string InParent(const std::string& entry) const;  // an entry beside OUTDIR, as shown

  std::string target_, parent_, name_, command_;
  OutputLayout layout_;
  bool replace_ = false;
  std::vector<std::string> inputs_;
  std::string staging_, stagingName_;  // the private folder's path, and its name in parent_
  int parentFd_ = -1, stagingFd_ = -1;
  int slot_ = -1;  // where a signal finds the private folder to remove
};
