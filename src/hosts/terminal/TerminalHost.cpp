// The terminal host. The program's waits sleep in poll() on the terminal and the signal
// pipe until a key, a signal or the next moment the display may change, as the display's
// frame pacer tells it: a frame after the program drew (at most one frame per emulated
// retrace), or the next blink phase.
#include "hosts/terminal/TerminalHost.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/Display.h"
#include "display/FramePacer.h"
#include "texttables/ExitStatus.h"
#include "hosts/HostWithMusic.h"
#include "hosts/StderrCapture.h"
#include "music/AudioOut.h"
#include "pc/Trace.h"
#include "hosts/terminal/TerminalFrame.h"
#include "hosts/terminal/TerminalKeys.h"
#include "hosts/terminal/TerminalOutput.h"
#include "hosts/terminal/TerminalSignals.h"

namespace {

constexpr int64_t NsPerSecond = 1'000'000'000;
constexpr int64_t IdlePollLongestNs = 500 * NsPerMs;
constexpr std::string_view ClearScreen = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
// CAN: a fault may cut a frame's sequence short; this ends it, so that what follows counts.
constexpr std::string_view CancelSequence = "\x18";
// Where the shell's word on the fault goes: a line of its own.
constexpr std::string_view FreshLine = "\r\n";

class TerminalHost final : public HostWithMusic {
 public:
  TerminalHost(SignalWatch& signals, ColourDepth depth);
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  bool Ready() const { return keys_.Valid(); }
  int64_t NowNs() override;
  void WaitUntil(int64_t deadlineNs, bool wakeOnKey) override;
  void IdlePoll() override;
  void Poll() override;
  // Draws the display as the run left it and gives the terminal back below it.
  void Leave();

 private:
  void HandleSignals();
  void Suspend();
  void TakeTerminal();
  void GiveTerminal();
  bool WaitForInput(int64_t untilNs);
  bool TakeKeys(bool force);
  void Present(int64_t ns);
  void StartOver();
  void Write(std::string_view bytes);
  [[noreturn]] void End(int code);

  SignalWatch& signals_;
  ColourDepth depth_;
  TerminalKeyReader keys_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  TerminalSize size_;
  FramePacer pacer_;
  DisplayState lastState_;  // the screen Leave leaves on the terminal
  TerminalFrame shown_, wanted_;
  bool ending_ = false, left_ = false;
  std::string keypadOff_;  // the terminal's own way out of keypad mode, for a fault's handler
  bool partialKey_ = false;  // the start of a key sequence is waiting for its rest
  int64_t partialSinceNs_ = 0;
};

TerminalHost::TerminalHost(SignalWatch& signals, ColourDepth depth)
    : signals_(signals), depth_(depth), keys_(STDIN_FILENO), keypadOff_(KeypadOffSequence(STDOUT_FILENO)) {
  if (!Ready()) return;
  TakeTerminal();
}

TerminalHost::~TerminalHost() {
  if (Ready() && !left_) Write(LeaveFrame(shown_, -1));
  GiveTerminal();
}

int64_t TerminalHost::NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
}

void TerminalHost::WaitUntil(int64_t deadlineNs, bool wakeOnKey) {
  if (ending_) return;  // the run is being unwound: let it finish at once
  pacer_.BeginWait(NowNs());
  for (;;) {
    HandleSignals();
    const int64_t now = NowNs();
    if (now >= pacer_.NextCheckNs()) Present(now);
    if (now >= deadlineNs) return;
    if (WaitForInput(std::min(deadlineNs, pacer_.NextCheckNs())) && wakeOnKey) return;
  }
}

// A keyboard poll that finds nothing sleeps until a key comes: a loop that only polls changes
// nothing meanwhile, and the wait still shows frames and blinks. The bound is a safety net
// for a loop that also counts on time passing between its polls.
void TerminalHost::IdlePoll() { WaitUntil(NowNs() + IdlePollLongestNs, true); }

// Only the ending signals are looked at (Ctrl+C comes as SIGINT); keys stay with the terminal
// until the next wait, since the program reads none meanwhile.
void TerminalHost::Poll() {
  if (ending_) return;
  if (const int signal = signals_.EndSignal()) End(ExitSignalBase + signal);
}

void TerminalHost::Leave() {
  if (!Ready() || left_) return;
  if (signals_.TakeResized()) StartOver();  // resized since the last wait
  DisplayState& state = lastState_;
  CaptureDisplay(state, NowNs());
  state.BlinkVisible = true;  // what is left on the terminal no longer blinks: keep it readable
  std::string bytes;
  if (FitsTextScreen(size_.Columns, size_.Rows)) {
    const TerminalFrame last = ComposeFrame(state, size_.Columns, size_.Rows);
    bytes = FrameUpdate(shown_, last, depth_);
    shown_ = last;
    const int programRow = TextScreenOrigin(size_.Columns, size_.Rows).Row + state.CursorY;
    bytes += LeaveFrame(shown_, state.Mode == TextMode80x25 ? programRow : -1);
  } else {
    // The screen cannot stand in place: a text screen is printed as lines, which the
    // terminal wraps; a picture cannot be shown at all.
    bytes = std::string(ClearScreen);
    if (state.Mode == TextMode80x25) bytes += TextScreenLines(state, depth_);
    bytes += LeaveFrame(BlankFrame(0, 0), -1);
  }
  Write(bytes);
  left_ = true;
}

void TerminalHost::HandleSignals() {
  if (const int signal = signals_.EndSignal()) End(ExitSignalBase + signal);
  if (signals_.TakeStop()) Suspend();
  // Stopped by someone else (STOP, or a read from the background): a shell may have set its
  // own modes on the terminal meanwhile.
  if (signals_.TakeContinued()) {
    GiveTerminal();
    TakeTerminal();
  }
  if (signals_.TakeResized()) StartOver();
}

// Ctrl+Z: the shell gets the terminal as it was, the screen left in place above the cursor;
// on continuing, all is taken and drawn again. The time stopped is no time for the machine:
// its delays and fades go on from where they were instead of hurrying to catch up.
void TerminalHost::Suspend() {
  Write(LeaveFrame(shown_, -1));
  GiveTerminal();
  const auto stoppedAt = std::chrono::steady_clock::now();
  SignalWatch::StopAsTerminalStop();
  start_ += std::chrono::steady_clock::now() - stoppedAt;
  signals_.TakeContinued();  // the continuing of this stop
  TakeTerminal();
}

void TerminalHost::TakeTerminal() {
  keys_.Start();
  signals_.ArmRestore(STDOUT_FILENO, keys_.Fd(), keys_.ModesBefore(),
                      std::string(CancelSequence) + LeaveFrame(BlankFrame(0, 0), -1) + keypadOff_ + std::string(FreshLine));
  StartOver();
}

void TerminalHost::GiveTerminal() {
  signals_.DisarmRestore();
  keys_.Stop();
}

// Sleeps until `untilNs`, a signal, or input; true when a key was put into the keyboard
// buffer.
bool TerminalHost::WaitForInput(int64_t untilNs) {
  int64_t wakeNs = untilNs;
  if (partialKey_) wakeNs = std::min(wakeNs, partialSinceNs_ + EscapeWaitMs * NsPerMs);
  const int64_t sleepNs = std::max<int64_t>(0, wakeNs - NowNs());
  const timespec timeout = {time_t(std::min<int64_t>(sleepNs / NsPerSecond, INT_MAX)), long(sleepNs % NsPerSecond)};
  pollfd fds[2] = {{keys_.Fd(), POLLIN, 0}, {signals_.WakeFd(), POLLIN, 0}};
  const int ready = ppoll(fds, 2, wakeNs == INT64_MAX ? nullptr : &timeout, nullptr);
  if (ready > 0 && (fds[1].revents & POLLIN)) signals_.Drain();
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    if (!keys_.ReadAvailable()) End(ExitSignalBase + SIGHUP);
    return TakeKeys(false);
  }
  if (partialKey_ && NowNs() >= partialSinceNs_ + EscapeWaitMs * NsPerMs) return TakeKeys(true);
  return false;
}

bool TerminalHost::TakeKeys(bool force) {
  std::vector<BiosKey> keys;
  const TerminalKeyReader::Rest rest = keys_.TakeKeys(keys, force);
  if (rest == TerminalKeyReader::Rest::Closed) End(ExitSignalBase + SIGHUP);
  const bool wasPartial = partialKey_;
  partialKey_ = rest == TerminalKeyReader::Rest::Incomplete;
  // A pause is counted from the last bytes that came: a long string, over a slow link, may
  // come in pieces further apart than the wait for a lone ESC.
  if (partialKey_ && (!wasPartial || !force)) partialSinceNs_ = NowNs();
  for (const BiosKey& key : keys) PushKey(key.Character, key.ScanCode);
  return !keys.empty();
}

// Sends what changed since the frame shown last. Only a frame that sends bytes counts as
// shown: a change the terminal cannot show (DAC entries rewritten with the same levels, a
// screen that does not fit) leaves the frame free for the next one.
void TerminalHost::Present(int64_t ns) {
  DisplayChanges changes;
  if (!pacer_.Check(ns, changes) || !changes.Any) return;
  const DisplayState& state = pacer_.State();
  const bool textInPlace = state.Mode == TextMode80x25 && FitsTextScreen(size_.Columns, size_.Rows);
  // A screen that does not fit gives way to the request to enlarge the terminal.
  if (changes.Full || !textInPlace) {
    wanted_ = ComposeFrame(state, size_.Columns, size_.Rows);
  } else {
    ComposeTextRows(state, changes.Rows, wanted_);
  }
  const std::string bytes = FrameUpdate(shown_, wanted_, depth_);
  shown_ = wanted_;
  if (bytes.empty()) return;
  Write(bytes);
  pacer_.Shown(FrameAt(ns));
  TraceEvent("present");
}

// After a resize, or when the terminal may have been used by others (the process was
// stopped and continued), everything is drawn again on a cleared screen.
void TerminalHost::StartOver() {
  size_ = QueryTerminalSize(STDOUT_FILENO);
  Write(ClearScreen);
  shown_ = BlankFrame(size_.Columns, size_.Rows);
  pacer_.ShowAllAgain();
}

void TerminalHost::Write(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }

void TerminalHost::End(int code) {
  ending_ = true;
  throw ProgramExit{code};
}

}  // namespace

RunResult RunTerminalHost(RunSettings settings, const std::function<void()>& entry) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "zarph: the terminal host needs a terminal on standard input and output; run zarph in a "
                         "terminal, or choose --window or --headless\n");
    return RunNotStarted(ExitNoTerminal);
  }
  SignalWatch signals;
  StderrCapture capture;
  RunResult result;
  try {
    auto host = std::make_unique<TerminalHost>(signals, ColourDepthOf(std::getenv("COLORTERM")));
    if (!host->Ready()) {
      host.reset();
      capture.Release();
      const char* type = std::getenv("TERM");
      std::fprintf(stderr, "zarph: cannot read keys from this terminal (TERM=%s); set TERM to the terminal's type, "
                           "or choose --window or --headless\n", type ? type : "");
      return RunNotStarted(ExitNoTerminal);
    }
    SpeakerOutputEnable();
    settings.Outputs.System = &SystemAudio();
    result = RunProgram(*host, settings, entry);
    host->Leave();
  } catch (...) {
    capture.Release();  // the host is gone and the terminal restored: let the error be seen
    throw;
  }
  capture.Release();
  if (!result.Started) {
    std::fprintf(stderr, "zarph: %s\n", result.Error.c_str());
    result.Error.clear();  // said, and the status is the usage error's
  }
  return result;
}
