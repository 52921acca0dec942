#include "hosts/terminal/TerminalSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// Where each signal's handling comes from: the default actions of signal(7).
enum class Kind { Left, End, Fault, Stop, Continue, Resize };

// Every signal number the system has, real-time ones included, is below NSIG.
constexpr int SignalCount = NSIG;

Kind KindOf(int number) {
  if (number >= SIGRTMIN && number <= SIGRTMAX) return Kind::End;
  switch (number) {
    case SIGHUP: case SIGINT: case SIGPIPE: case SIGALRM: case SIGTERM: case SIGUSR1: case SIGUSR2:
    case SIGIO: case SIGPROF: case SIGVTALRM: case SIGPWR:
#ifdef SIGSTKFLT
    case SIGSTKFLT:
#endif
    // These dump core by default, but they ask the process to stop (Ctrl+\) or say it went
    // past a limit: its state is sound, and the run ends as tidily as on Ctrl+C.
    case SIGQUIT: case SIGXCPU: case SIGXFSZ:
      return Kind::End;
    case SIGSEGV: case SIGBUS: case SIGFPE: case SIGILL: case SIGTRAP: case SIGSYS: case SIGABRT:
      return Kind::Fault;
    case SIGTSTP: return Kind::Stop;
    case SIGCONT: return Kind::Continue;
    case SIGWINCH: return Kind::Resize;
    default: return Kind::Left;  // KILL and STOP cannot be caught; the rest end nothing
  }
}

// Touched by handlers in whichever thread a signal lands on: lock-free atomics only.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
std::atomic<int> EndingSignal = 0;
std::atomic<bool> StopWanted = false, Continued = false, Resized = false;
int WakePipe[2] = {-1, -1};

// A fault's last words to the terminal, written by the host while nothing can read them.
constexpr size_t RestoreBytesLongest = 256;  // ample for the few mode resets they hold
std::atomic<bool> RestoreArmed = false;
char RestoreBytes[RestoreBytesLongest];
size_t RestoreLength = 0;
int RestoreOutputFd = -1, RestoreModesFd = -1;
termios RestoreModes{};

std::array<struct sigaction, SignalCount> Before{};
std::array<bool, SignalCount> Installed{};

void Wake() {
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = write(WakePipe[1], &byte, 1);  // a full pipe already wakes
}

void OnSignal(int number) {
  const int savedErrno = errno;
  switch (KindOf(number)) {
    case Kind::Stop: StopWanted = true; break;
    case Kind::Continue: Continued = true; break;
    case Kind::Resize: Resized = true; break;
    default: {
      int none = 0;
      EndingSignal.compare_exchange_strong(none, number);
      break;
    }
  }
  Wake();
  errno = savedErrno;
}

void OnFault(int number) {
  if (RestoreArmed.exchange(false)) {
    [[maybe_unused]] const ssize_t written = write(RestoreOutputFd, RestoreBytes, RestoreLength);
    tcsetattr(RestoreModesFd, TCSANOW, &RestoreModes);
  }
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(number, &byDefault, nullptr);
  // Blocked while this handler runs: it is taken as the handler returns, by the default
  // action now. A fault of the code itself would come again anyway.
  raise(number);
}

}  // namespace

SignalWatch::SignalWatch() {
  EndingSignal = 0;
  StopWanted = Continued = Resized = false;
  RestoreArmed = false;
  if (pipe2(WakePipe, O_NONBLOCK | O_CLOEXEC) != 0) WakePipe[0] = WakePipe[1] = -1;
  for (int number = 1; number < SignalCount; ++number) {
    const Kind kind = KindOf(number);
    if (kind == Kind::Left) continue;
    struct sigaction action {};
    action.sa_handler = kind == Kind::Fault ? OnFault : OnSignal;
    // A fault's handler runs undisturbed by the others, which would only set flags.
    if (kind == Kind::Fault) {
      sigfillset(&action.sa_mask);
    } else {
      sigemptyset(&action.sa_mask);
    }
    // Restarted calls keep the terminal's reads and writes whole; poll() is never restarted,
    // and the pipe wakes it anyway.
    action.sa_flags = SA_RESTART;
    if (sigaction(number, nullptr, &Before[size_t(number)]) != 0) continue;
    const bool ignored = (Before[size_t(number)].sa_flags & SA_SIGINFO) == 0 && Before[size_t(number)].sa_handler == SIG_IGN;
    if (ignored && (kind == Kind::End || kind == Kind::Stop)) continue;
    Installed[size_t(number)] = sigaction(number, &action, nullptr) == 0;
  }
}

SignalWatch::~SignalWatch() {
  RestoreArmed = false;
  for (int number = 1; number < SignalCount; ++number) {
    if (Installed[size_t(number)]) sigaction(number, &Before[size_t(number)], nullptr);
    Installed[size_t(number)] = false;
  }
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

bool SignalWatch::TakeStop() { return StopWanted.exchange(false); }

bool SignalWatch::TakeContinued() { return Continued.exchange(false); }

bool SignalWatch::TakeResized() { return Resized.exchange(false); }

void SignalWatch::StopAsTerminalStop() {
  struct sigaction byDefault {}, mine {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(SIGTSTP, &byDefault, &mine);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &mine, nullptr);
}

void SignalWatch::ArmRestore(int outputFd, int modesFd, const termios& modes, std::string_view bytes) {
  RestoreArmed = false;
  RestoreLength = std::min(bytes.size(), RestoreBytesLongest);
  std::memcpy(RestoreBytes, bytes.data(), RestoreLength);
  RestoreOutputFd = outputFd;
  RestoreModesFd = modesFd;
  RestoreModes = modes;
  RestoreArmed = true;
}

void SignalWatch::DisarmRestore() { RestoreArmed = false; }
