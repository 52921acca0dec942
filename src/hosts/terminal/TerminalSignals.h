// The signals a terminal program meets, turned into flags that the host's waits look at:
// Ctrl+C, SIGTERM, SIGHUP and SIGQUIT ask the run to end; SIGWINCH and SIGCONT ask for the
// screen to be drawn again. A handler only sets its flag and writes a byte to a pipe, so a
// wait sleeping in poll() wakes at once.
#pragma once

#include <array>
#include <csignal>

class SignalWatch {
 public:
  SignalWatch();  // installs the handlers, keeping the ones before
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable after a signal came; poll it beside the terminal.
  int WakeFd() const;
  // Empties the pipe, once woken.
  void Drain();
  // The signal that asked the run to end, or 0.
  int EndSignal() const;
  // Whether the screen must be drawn again since the last call.
  bool TakeRedraw();

 private:
  static constexpr std::array<int, 6> Watched = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGCONT};
  std::array<struct sigaction, Watched.size()> before_{};
};
