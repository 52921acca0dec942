#include "issuelib/InputFile.h"

#include <deque>
#include <memory>
#include <vector>

#include <strings.h>

#include <dirent.h>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "issuelib/Folders.h"

namespace {

// The links that one path may pass through before the open gives up, as the kernel counts
// them (its MAXSYMLINKS).
constexpr int MaxLinksOnAWay = 40;
// openat2 asks to be called again when a rename or a mount moved something on the way while
// it resolved; a few tries, and then the walk, which has no such race to report.
constexpr int BeneathAttempts = 8;

std::string LinkAdvice() { return std::string("put the file itself in its place, or give ") + FollowLinksOption; }

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

struct Descriptor {
  int Fd = -1;
  explicit Descriptor(int fd) : Fd(fd) {}
  Descriptor(Descriptor&& other) noexcept : Fd(other.Fd) { other.Fd = -1; }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() {
    if (Fd >= 0) close(Fd);
  }
};

// The names of a relative path, its empty ones (of "//" or a trailing "/") left out.
std::deque<std::string> Components(const std::string& path) {
  std::deque<std::string> names;
  size_t start = 0;
  for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
    if (slash > start) names.push_back(path.substr(start, slash - start));
  }
  if (start < path.size()) names.push_back(path.substr(start));
  return names;
}

// What the link `name` in `folder` holds; false with errno set.
bool ReadLinkAt(int folder, const std::string& name, std::string& target) {
  char buffer[PATH_MAX];
  const ssize_t length = readlinkat(folder, name.c_str(), buffer, sizeof buffer);
  if (length < 0) return false;
  if (size_t(length) == sizeof buffer) {
    errno = ENAMETOOLONG;
    return false;
  }
  target.assign(buffer, size_t(length));
  return true;
}

}  // namespace

int OpenBeneathByWalk(int folder, const std::string& relative, Links links) {
  if (relative.empty()) {
    errno = ENOENT;
    return -1;
  }
  if (relative[0] == '/') {
    errno = EXDEV;
    return -1;
  }
  // The folders walked into below `folder`, each held open: ".." steps back along them, and
  // out of `folder` never, whatever is renamed meanwhile.
  std::vector<Descriptor> way;
  auto here = [&] { return way.empty() ? folder : way.back().Fd; };
  std::deque<std::string> left = Components(relative);
  int linksFollowed = 0;
  while (!left.empty()) {
    const std::string name = std::move(left.front());
    left.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      if (way.empty()) {
        errno = EXDEV;
        return -1;
      }
      way.pop_back();
      continue;
    }
    const bool last = left.empty();
    const int flags = O_NOFOLLOW | O_CLOEXEC | (last ? O_RDONLY | O_NONBLOCK : O_PATH | O_DIRECTORY);
    if (const int fd = openat(here(), name.c_str(), flags); fd >= 0) {
      if (last) return fd;
      way.emplace_back(fd);
      continue;
    }
    // O_NOFOLLOW refuses a link with ELOOP, or with ENOTDIR where a folder is wanted.
    const int why = errno;
    struct stat info {};
    if ((why != ELOOP && why != ENOTDIR) || fstatat(here(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(info.st_mode)) {
      errno = why;
      return -1;
    }
    if (links == Links::Refuse || ++linksFollowed > MaxLinksOnAWay) {
      errno = ELOOP;
      return -1;
    }
    std::string target;
    if (!ReadLinkAt(here(), name, target)) return -1;
    if (target.empty() || target[0] == '/') {
      errno = target.empty() ? ENOENT : EXDEV;
      return -1;
    }
    std::deque<std::string> more = Components(target);
    left.insert(left.begin(), more.begin(), more.end());
  }
  // The way ended in a folder ("x/.." or "."): opened as such, for the caller to refuse.
  return openat(here(), ".", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

int OpenBeneath(int folder, const std::string& relative, Links links) {
  static bool kernelLacksOpenat2 = false;
  open_how how{};
  how.flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | (links == Links::Refuse ? RESOLVE_NO_SYMLINKS : 0);
  for (int attempt = 0; !kernelLacksOpenat2 && attempt < BeneathAttempts; ++attempt) {
    const long fd = syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
    if (fd >= 0) return int(fd);
    if (errno == EAGAIN || errno == EINTR) continue;
    // Older kernels have no openat2 (ENOSYS), or not these flags (EINVAL, E2BIG); some
    // sandboxes forbid calls they do not know (EPERM).
    if (errno != ENOSYS && errno != EINVAL && errno != E2BIG && errno != EPERM) return -1;
    kernelLacksOpenat2 = true;
  }
  return OpenBeneathByWalk(folder, relative, links);
}

InputFile::~InputFile() {
  // Negative when nothing was opened or after Release, so a descriptor handed over is not closed a
  // second time here.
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

bool InputFile::OpenBeneath(int folder, const std::string& relative, const std::string& shown, Links links,
                            int64_t maxBytes, const std::string& what, std::string& error) {
  path_ = shown;
  const int fd = ::OpenBeneath(folder, relative, links);
  const int why = fd < 0 ? errno : 0;
  if (why == ELOOP && links == Links::Refuse) {
    failure_ = OpenFailure::Link;
    error = shown + ": a symbolic link stands in its place or on the way to it, which is not followed; " + LinkAdvice();
    return false;
  }
  if (why == EXDEV) {
    failure_ = OpenFailure::LeadsOut;
    error = shown + ": leads out of its folder";
    return false;
  }
  return Take(fd, why, maxBytes, what, error);
}

bool InputFile::Take(int fd, int openError, int64_t maxBytes, const std::string& what, std::string& error) {
  if (fd < 0) {
    failure_ = openError == ENOENT ? OpenFailure::Missing : OpenFailure::Other;
    // A path too long, or a loop of links followed, in the words the folders' messages use.
    error = path_ + ": " +
            (openError == ENAMETOOLONG || openError == ELOOP ? PathProblem(openError) : std::strerror(openError));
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
  // One read may give less than was asked for, so it repeats until the count is reached; a count
  // of 0 succeeds at once.
  while (got < count) {
    const ssize_t n = read(descriptor_, out + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path_ + ": cannot be read: " + std::strerror(errno);
      return false;
    }
    if (n == 0) {
      // at_ moves only after a complete read, so the offset adds this call's part: 100 before it
      // and 20 now gives byte 120.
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
  // The added slash keeps siblings apart: /a/bc does not begin with /a/b/. The root already ends
  // in one.
  return inner == outer || inner.rfind(outer == "/" ? outer : outer + "/", 0) == 0;
}
