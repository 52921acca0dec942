#include "issuelib/TreeRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A folder's entries are read this many bytes at a time: room for several of the longest.
constexpr size_t EntryBufferBytes = 2048;
// A folder whose entries were removed as they were read may list more on a second reading;
// it is read again up to this often before it is given up.
constexpr int RemovalPasses = 4;

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Removes the entries of the open folder `fd`, once each as they are read.
void RemoveEntries(int fd) {
  alignas(dirent64) char buffer[EntryBufferBytes];
  for (;;) {
    const ssize_t got = getdents64(fd, buffer, sizeof buffer);
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (!IsDotOrDotDot(entry->d_name)) RemoveTreeAt(fd, entry->d_name);
    }
  }
}

}  // namespace

void RemoveTreeAt(int parentFd, const char* name) {
  if (unlinkat(parentFd, name, 0) == 0 || (errno != EISDIR && errno != EPERM)) return;
  const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  for (int pass = 0; pass < RemovalPasses; ++pass) {
    if (pass > 0 && lseek(fd, 0, SEEK_SET) != 0) break;
    RemoveEntries(fd);
    if (unlinkat(parentFd, name, AT_REMOVEDIR) == 0 || errno != ENOTEMPTY) break;
  }
  close(fd);
}
