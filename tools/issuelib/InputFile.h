// The files the issue tools read: an issue's six files, a catalogue and its sources. Each is
// opened only as a regular file, without blocking on a FIFO, and refused before anything is
// read when it is larger than what its format can hold, so that no input makes a tool wait
// for ever or read without end. A file in an issue's or a sources folder is read only when it
// stands there itself: a symbolic link is refused unless the command is told to follow links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Catalogues, articles, ANSI screens, palette texts and scores are a few kilobytes; this is
// far beyond any, and still small to hold.
constexpr int64_t MaxTextSourceBytes = int64_t{4} * 1024 * 1024;

// The option of every command that lets the files of its folder be symbolic links.
constexpr const char* FollowLinksOption = "--follow-links";

// Whether a symbolic link in a file's place, or on the way to it inside its folder, is
// followed or refused.
enum class Links { Refuse, Follow };

// Why the last open failed, for the callers that word it for their command.
enum class OpenFailure { None, Missing, Link, LeadsOut, Other };

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // False with `error` naming the file and why: missing, a link refused, not a regular file,
  // or over `maxBytes` (what = what the limit is, for the message: "a module"). The first
  // follows every link: for a file that the user names outright.
  bool Open(const std::string& path, int64_t maxBytes, const std::string& what, std::string& error);
  bool Open(const std::string& path, Links links, int64_t maxBytes, const std::string& what, std::string& error);
  // `relative` inside the folder open as `folder`, resolved and opened in one step, so that
  // nothing changed in the folder meanwhile can lead the open out of it (`shown` names the
  // file in messages). ".." that climbs out, an absolute link or one that leads out is refused
  // as LeadsOut; with Links::Refuse, any link on the way is refused as Link.
  bool OpenBeneath(int folder, const std::string& relative, const std::string& shown, Links links, int64_t maxBytes,
                   const std::string& what, std::string& error);
  OpenFailure Failure() const { return failure_; }

  // The descriptor, for a library that reads a stream of its own; the caller closes it.
  int Release();

  int64_t Size() const { return size_; }
  const std::string& Path() const { return path_; }

  // Exactly `count` bytes from where the last read ended; false with `error` when the file
  // gave fewer (it shrank) or could not be read.
  bool Read(void* buffer, size_t count, std::string& error);
  // The rest of the file, as large as it was when opened.
  bool ReadRest(std::string& bytes, std::string& error);

 private:
  bool Take(int fd, int openError, int64_t maxBytes, const std::string& what, std::string& error);

  int descriptor_ = -1;
  int64_t size_ = 0, at_ = 0;
  std::string path_;
  OpenFailure failure_ = OpenFailure::None;
};

// An issue's file in `directory` as the reader finds it: under its name as written when
// anything stands there (or when that cannot be looked at, so that the open says why), else
// under a name that differs only in case (issues copied from DOS disks come in either); empty
// when there is neither.
std::string FindIssueFile(const std::string& directory, const std::string& name);

// Opens `relative` beneath the folder descriptor `folder`, as InputFile::OpenBeneath does:
// read-only, without blocking, close-on-exec. A descriptor, or -1 with errno (ELOOP for a
// link refused or too many links, EXDEV for a way out). The kernel resolves it in one step
// where it can (openat2); elsewhere OpenBeneathByWalk does, a component at a time.
int OpenBeneath(int folder, const std::string& relative, Links links);
int OpenBeneathByWalk(int folder, const std::string& relative, Links links);

// The path with every link and "." and ".." resolved, as realpath(3) gives it; empty when the
// file is missing.
std::string ResolvedPath(const std::string& path);
// Whether resolved path `inner` is `outer` or lies inside it.
bool PathWithin(const std::string& inner, const std::string& outer);
