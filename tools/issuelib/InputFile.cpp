#include "issuelib/InputFile.h"

#include <memory>

#include <strings.h>

#include <dirent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

std::string LinkAdvice() { return std::string("put the file itself in its place, or give ") + FollowLinksOption; }

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

InputFile::~InputFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

bool InputFile::Open(const std::string& path, int64_t maxBytes, const std::string& what, std::string& error) {
  return Open(path, Links::Follow, maxBytes, what, error);
}

bool InputFile::Open(const std::string& path, Links links, int64_t maxBytes, const std::string& what,
                     std::string& error) {
  path_ = path;
  // Without O_NONBLOCK the open of a FIFO waits for a writer that may never come; a regular
  // file reads the same either way.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0));
  const int why = fd < 0 ? errno : 0;
  struct stat info {};
  if (why == ELOOP && links == Links::Refuse && lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    failure_ = OpenFailure::Link;
    error = path + ": a symbolic link, which is not followed; " + LinkAdvice();
    return false;
  }
  return Take(fd, why, maxBytes, what, error);
}

bool InputFile::Take(int fd, int openError, int64_t maxBytes, const std::string& what, std::string& error) {
  if (fd < 0) {
    failure_ = openError == ENOENT ? OpenFailure::Missing : OpenFailure::Other;
    error = path_ + ": " + std::strerror(openError);
    return false;
  }
  failure_ = OpenFailure::Other;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = path_ + ": " + KindOf(info.st_mode) + ", not a regular file; put the file itself in its place";
    close(fd);
    return false;
  }
  if (info.st_size > maxBytes) {
    error = path_ + ": " + std::to_string(info.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
            " of " + what + "; this is not the file it should be";
    close(fd);
    return false;
  }
  failure_ = OpenFailure::None;
  descriptor_ = fd;
  size_ = info.st_size;
  return true;
}

int InputFile::Release() {
  const int fd = descriptor_;
  descriptor_ = -1;
  return fd;
}

bool InputFile::Read(void* buffer, size_t count, std::string& error) {
  auto* out = static_cast<char*>(buffer);
  size_t got = 0;
  while (got < count) {
    const ssize_t n = read(descriptor_, out + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path_ + ": cannot be read: " + std::strerror(errno);
      return false;
    }
    if (n == 0) {
      error = path_ + ": ends at byte " + std::to_string(at_ + int64_t(got)) + ", shorter than when it was opened";
      return false;
    }
    got += size_t(n);
  }
  at_ += int64_t(count);
  return true;
}

bool InputFile::ReadRest(std::string& bytes, std::string& error) {
  std::string result(size_t(size_ > at_ ? size_ - at_ : 0), '\0');
  if (!Read(result.data(), result.size(), error)) return false;
  bytes = std::move(result);
  return true;
}

bool ReadInputFile(const std::string& path, Links links, int64_t maxBytes, const std::string& what, std::string& bytes,
                   std::string& error) {
  InputFile file;
  return file.Open(path, links, maxBytes, what, error) && file.ReadRest(bytes, error);
}

std::string FindIssueFile(const std::string& directory, const std::string& name) {
  const std::string written = directory + "/" + name;
  struct stat info {};
  // Anything but "not there" (a path too long, a folder that cannot be searched) is for the
  // open to report, not a reason to call the file missing.
  if (lstat(written.c_str(), &info) == 0 || errno != ENOENT) return written;
  struct Closer {
    void operator()(DIR* d) const { closedir(d); }
  };
  std::unique_ptr<DIR, Closer> dir(opendir(directory.c_str()));
  if (!dir) return {};
  while (const dirent* e = readdir(dir.get())) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) return directory + "/" + e->d_name;
  }
  return {};
}

std::string ResolvedPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool PathWithin(const std::string& inner, const std::string& outer) {
  if (inner.empty() || outer.empty()) return false;
  return inner == outer || inner.rfind(outer == "/" ? outer : outer + "/", 0) == 0;
}
