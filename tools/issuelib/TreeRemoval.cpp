#include "issuelib/TreeRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>

namespace {

// A folder's entries are read this many bytes at a time: room for several of the longest.
constexpr size_t EntryBufferBytes = 2048;
// A folder whose entries were removed as they were read may list more on a second reading;
// it is read again up to this often before it is given up.
constexpr int RemovalPasses = 4;

constexpr int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The folders a signal removes. Written only while the signals are held back, read only by
// their handler.
constexpr int ArmedSlots = 4;
struct ArmedFolder {
  volatile sig_atomic_t ParentFd = -1;
  char Name[NAME_MAX + 1] = {};
};
ArmedFolder Armed[ArmedSlots];
struct sigaction Previous[std::size(CleanupSignals)];
bool HandlersInstalled = false;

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

// Removes what is armed, sets back what the signal did before, and sends it again: it ends the
// process as it would have, once this handler returns.
void RemoveArmedAndEnd(int signal) {
  const int savedErrno = errno;
  for (const ArmedFolder& folder : Armed) {
    if (folder.ParentFd >= 0) RemoveTreeAt(folder.ParentFd, folder.Name);
  }
  for (size_t i = 0; i < std::size(CleanupSignals); ++i) {
    if (CleanupSignals[i] == signal) sigaction(signal, &Previous[i], nullptr);
  }
  raise(signal);
  errno = savedErrno;
}

void InstallHandlers() {
  if (HandlersInstalled) return;
  HandlersInstalled = true;
  struct sigaction ours {};
  ours.sa_handler = RemoveArmedAndEnd;
  sigemptyset(&ours.sa_mask);
  for (const int signal : CleanupSignals) sigaddset(&ours.sa_mask, signal);  // one removal at a time
  for (size_t i = 0; i < std::size(CleanupSignals); ++i) {
    if (sigaction(CleanupSignals[i], nullptr, &Previous[i]) != 0) continue;
    // A signal ignored (as nohup ignores SIGHUP) ends nothing, and stays ignored.
    if (!(Previous[i].sa_flags & SA_SIGINFO) && Previous[i].sa_handler == SIG_IGN) continue;
    sigaction(CleanupSignals[i], &ours, nullptr);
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

int ArmRemoval(int parentFd, const char* name) {
  if (std::strlen(name) > NAME_MAX) return -1;
  CleanupSignalsHeld held;
  InstallHandlers();
  for (int slot = 0; slot < ArmedSlots; ++slot) {
    if (Armed[slot].ParentFd >= 0) continue;
    std::strcpy(Armed[slot].Name, name);
    Armed[slot].ParentFd = parentFd;
    return slot;
  }
  return -1;
}

void DisarmRemoval(int slot) {
  if (slot < 0 || slot >= ArmedSlots) return;
  CleanupSignalsHeld held;
  Armed[slot].ParentFd = -1;
}

CleanupSignalsHeld::CleanupSignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : CleanupSignals) sigaddset(&set, signal);
  held_ = pthread_sigmask(SIG_BLOCK, &set, &before_) == 0;
}

void CleanupSignalsHeld::Release() {
  if (held_) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  held_ = false;
}
