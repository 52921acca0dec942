// A C stream that closes itself, for every file the program and its tools open with fopen.
#pragma once

#include <cstdio>
#include <memory>

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Closes a file that was written, and says whether all of it reached the file: the stream
// keeps what was written last in its buffer until the close, so a full disk may show only
// there, and a write that failed earlier leaves the stream's error flag set. errno tells why
// when the close itself failed.
inline bool CloseWrittenFile(FileHandle& file) {
  if (!file) return false;
  const bool written = std::ferror(file.get()) == 0;
  const bool closed = std::fclose(file.release()) == 0;
  return written && closed;
}
