#include "hosts/terminal/TerminalSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

volatile sig_atomic_t EndingSignal = 0;
volatile sig_atomic_t RedrawWanted = 0;
int WakePipe[2] = {-1, -1};

void OnSignal(int number) {
  const int savedErrno = errno;
  if (number == SIGWINCH || number == SIGCONT) {
    RedrawWanted = 1;
  } else if (EndingSignal == 0) {
    EndingSignal = number;
  }
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = write(WakePipe[1], &byte, 1);  // a full pipe already wakes
  errno = savedErrno;
}

}  // namespace

SignalWatch::SignalWatch() {
  EndingSignal = 0;
  RedrawWanted = 0;
  if (pipe2(WakePipe, O_NONBLOCK | O_CLOEXEC) != 0) WakePipe[0] = WakePipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Restarted calls keep the terminal's reads and writes whole; poll() is never restarted,
  // and the pipe wakes it anyway.
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < Watched.size(); ++i) sigaction(Watched[i], &action, &before_[i]);
}

SignalWatch::~SignalWatch() {
  for (size_t i = 0; i < Watched.size(); ++i) sigaction(Watched[i], &before_[i], nullptr);
  for (int& fd : WakePipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int SignalWatch::WakeFd() const { return WakePipe[0]; }

void SignalWatch::Drain() {
  char bytes[64];
  while (WakePipe[0] >= 0 && read(WakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

int SignalWatch::EndSignal() const { return EndingSignal; }

bool SignalWatch::TakeRedraw() {
  if (RedrawWanted == 0) return false;
  RedrawWanted = 0;
  return true;
}
