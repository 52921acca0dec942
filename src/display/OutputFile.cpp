#include "display/OutputFile.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace {

constexpr mode_t NewFileMode = 0666;          // less the umask, as any program's
constexpr mode_t PermissionBits = 0777;       // what a replaced file passes on, never set-id bits
constexpr int NameAttempts = 64;              // names tried for the unfinished file
constexpr size_t NameKeptBytes = 200;         // of the final name in the unfinished one's (NAME_MAX is 255)
constexpr int NameLetters = 8;
constexpr const char* NameAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int AlphabetSize = 36;

std::string Cannot(const std::string& what, const std::string& path) {
  return "cannot write " + (what.empty() ? "" : what + " ") + path + ": ";
}

const char* KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a special file";
}

enum class Place { Free, RegularFile, Refused };

// What stands at `path`, a link not followed.
Place LookAt(const std::string& path, const std::string& what, struct stat& info, std::string& error) {
  if (lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return Place::Free;
    error = Cannot(what, path) + std::strerror(errno);
    return Place::Refused;
  }
  if (S_ISREG(info.st_mode)) return Place::RegularFile;
  error = Cannot(what, path) + "it is " + KindOf(info.st_mode) + ", not a regular file";
  return Place::Refused;
}

// A name beside `path` that no one else picks: a dot (hidden), the final name, and letters
// that differ from call to call and process to process.
std::string UnfinishedName(const std::string& path, int attempt) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = path.substr(folder.size()).substr(0, NameKeptBytes);
  uint64_t bits = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                  uint64_t(getpid()) << 40 ^ uint64_t(attempt) * 0x9E3779B97F4A7C15ULL;
  std::string letters;
  for (int i = 0; i < NameLetters; ++i, bits /= AlphabetSize) letters += NameAlphabet[bits % AlphabetSize];
  return folder + "." + name + "." + letters;
}

bool WriteAll(int fd, std::string_view bytes, int& why) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      why = written < 0 ? errno : EIO;
      return false;
    }
    bytes.remove_prefix(size_t(written));
  }
  return true;
}

// Moves the finished file into `path`'s place. What stands there is looked at again, as
// something else may have been put there while the file was written: a regular file is
// replaced (exchanged, then removed under the finished file's name); nothing is taken as
// nothing, and the move fails rather than replace what came meanwhile; anything else is
// refused, or put back where it was exchanged before being seen.
bool MoveIntoPlace(const std::string& finished, const std::string& path, const std::string& what, std::string& error) {
  for (int look = 0; look < NameAttempts; ++look) {
    struct stat info {};
    const Place place = LookAt(path, what, info, error);
    if (place == Place::Refused) return false;
    const unsigned how = place == Place::Free ? RENAME_NOREPLACE : RENAME_EXCHANGE;
    if (renameat2(AT_FDCWD, finished.c_str(), AT_FDCWD, path.c_str(), how) == 0) {
      if (place == Place::Free) return true;
      struct stat old {};
      if (lstat(finished.c_str(), &old) == 0 && !S_ISREG(old.st_mode)) {
        renameat2(AT_FDCWD, finished.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE);
        error = Cannot(what, path) + "it is " + KindOf(old.st_mode) + ", not a regular file";
        return false;
      }
      unlink(finished.c_str());  // the file it replaced
      return true;
    }
    // Something came, or went, while the file was written: look again.
    if (errno == EEXIST || (errno == ENOENT && place == Place::RegularFile)) continue;
    if (errno != EINVAL && errno != ENOSYS) break;
    // A file system that can neither exchange nor refuse to replace: an ordinary rename,
    // just after the look above.
    if (rename(finished.c_str(), path.c_str()) == 0) return true;
    break;
  }
  error = Cannot(what, path) + std::strerror(errno);
  return false;
}

}  // namespace

bool CheckOutputFile(const std::string& path, const std::string& what, std::string& error) {
  struct stat info {};
  return LookAt(path, what, info, error) != Place::Refused;
}

bool WriteOutputFile(const std::string& path, const std::string& what, std::string_view bytes, std::string& error) {
  const size_t slash = path.rfind('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (name.empty() || name == "." || name == "..") {
    error = Cannot(what, path) + "it names a directory, not a file";
    return false;
  }
  struct stat before {};
  const Place place = LookAt(path, what, before, error);
  if (place == Place::Refused) return false;

  std::string finished;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < NameAttempts; ++attempt) {
    finished = UnfinishedName(path, attempt);
    fd = open(finished.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NewFileMode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = Cannot(what, path) + std::strerror(errno);
    return false;
  }
  int why = 0;  // the first failure's errno, before later calls change it
  bool written = place != Place::RegularFile || fchmod(fd, before.st_mode & PermissionBits) == 0;
  if (!written) why = errno;
  written = written && WriteAll(fd, bytes, why);
  // The close may be where a full disk or a quota shows (a network file system's, say).
  if (close(fd) != 0 && written) {
    why = errno;
    written = false;
  }
  if (!written) {
    unlink(finished.c_str());
    error = Cannot(what, path) + std::strerror(why);
    return false;
  }
  if (!MoveIntoPlace(finished, path, what, error)) {
    unlink(finished.c_str());
    return false;
  }
  return true;
}
