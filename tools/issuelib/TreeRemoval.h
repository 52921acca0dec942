// Removing a folder and all it holds, in the normal run of a command and from the handler of
// a signal that ends it: the private folders of OutputFolder go on either way.
#pragma once

#include <signal.h>

// Removes `name` in the folder open as `parentFd` and, when it is a folder, everything in
// it; a symbolic link is removed itself, never followed. Only system calls, on the stack and
// without allocating: it is safe in a signal handler.
void RemoveTreeAt(int parentFd, const char* name);

// Until DisarmRemoval(slot), SIGINT, SIGTERM and SIGHUP remove `name` in `parentFd` before
// they end the process as they would have (a signal the process ignores stays ignored). The
// slot, or -1 when every slot is taken (a command makes one output folder at a time).
int ArmRemoval(int parentFd, const char* name);
void DisarmRemoval(int slot);

// Holds SIGINT, SIGTERM and SIGHUP back while it lives, or until Release: they come after.
class CleanupSignalsHeld {
 public:
  CleanupSignalsHeld();
  ~CleanupSignalsHeld() { Release(); }
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;
  void Release();

 private:
  sigset_t before_{};
  bool held_ = false;
};
