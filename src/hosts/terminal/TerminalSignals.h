// The signals a terminal program meets, turned into flags that the host's waits look at.
// Every signal whose default action ends the process is caught, so that the terminal is
// given back first:
//   - requests to end (Ctrl+C, TERM, HUP, QUIT, USR1, ALRM, PIPE, XCPU, the real-time ones...)
//     end the run: the host unwinds, restores the terminal and exits with 128 + N;
//   - faults (SEGV, BUS, FPE, ILL, TRAP, SYS, ABRT) leave nothing sound to unwind: their
//     handler restores the terminal itself from what the host armed, then the process dies of
//     the same signal, so that its status and core tell the truth.
// Ctrl+Z (TSTP) asks the host to give the terminal back and stop; CONT and WINCH ask it to
// take the terminal again and to draw it again. A handler only sets its flag and writes a
// byte to a pipe, so a wait sleeping in poll() wakes at once. A signal ignored when the watch
// starts stays ignored: whoever started the program chose that it should not end on it.
#pragma once

#include <csignal>
#include <string_view>

#include <termios.h>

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
  // Whether Ctrl+Z came since the last call.
  bool TakeStop();
  // Whether the process was continued after a stop since the last call.
  bool TakeContinued();
  // Whether the terminal was resized since the last call.
  bool TakeResized();

  // Stops the process as an unhandled Ctrl+Z would (a shell sees it stopped by TSTP);
  // returns once it is continued, or at once where the system discards the stop (a process
  // group that no shell could continue).
  static void StopAsTerminalStop();

  // What a fault's handler does to the terminal before the process dies: writes `bytes` to
  // `outputFd` and sets `modes` on `modesFd`. Armed while the host holds the terminal.
  void ArmRestore(int outputFd, int modesFd, const termios& modes, std::string_view bytes);
  void DisarmRestore();
};
