// The window host. Every wait of the program sleeps in SDL's event wait until the next thing
// that is due: the wait's own end, a key, or the next moment at which the picture may have
// changed. Inside one wait the program does not run, so the machine's memory, DAC and cursor
// stand still; only the blink phases move on. A wait therefore looks once, on entry, whether
// the machine differs from the frame last shown; otherwise it wakes only when a blink phase
// change would show.
//
// Each emulated frame shows at most one new picture. A change is shown as soon as the wait
// that follows it begins, unless the frame already showed one; then it waits for the next
// frame. A program that draws in step with the retrace (the fades) so gets one picture a
// frame, each right after its retrace, and a key's answer is on the screen without waiting
// for the next retrace (the beam of a real VGA would show it within the frame as well).
#include "hosts/window/WindowHost.h"

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "display/Display.h"
#include "automation/ScriptClock.h"
#include "display/FramePacer.h"
#include "texttables/ExitStatus.h"
#include "hosts/HostWithMusic.h"
#include "hosts/StderrCapture.h"
#include "music/AudioOut.h"
#include "music/LibraryMessages.h"
#include "music/Music.h"
#include "display/Png.h"
#include "display/Renderer.h"
#include "pc/Trace.h"
#include "hosts/keys/PcKeys.h"
#include "hosts/window/ExitScreen.h"
#include "hosts/window/WindowAutomation.h"
#include "hosts/window/WindowKeys.h"
#include "hosts/window/WindowView.h"

namespace {

// SDL's event wait counts whole milliseconds; the last stretch before a deadline is slept
// precisely instead, so that a wait ends neither early nor a millisecond late.
constexpr int64_t FineSleepNs = 2 * NsPerMs;
// A keyboard poll that finds nothing returns at the latest after this, keys or not.
constexpr int64_t IdlePollLimitNs = 1000 * NsPerMs;
// How often long work looks for a close: well within the tenth of a second a person notices,
// and seldom enough that asking the display server costs the work nothing.
constexpr int64_t QuitCheckNs = 10 * NsPerMs;
// The time of the next script event when there is none: later than any wait.
constexpr int64_t NoScriptEvent = INT64_MAX;


class WindowHost final : public HostWithMusic {
 public:
  WindowHost(WindowView& view, WindowAutomation automation)
      : view_(view), automation_(std::move(automation)), start_(std::chrono::steady_clock::now()) {
    if (automation_.Script) clock_.emplace(*automation_.Script);
  }

  int64_t NowNs() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
  }
  void WaitUntil(int64_t deadlineNs, bool wakeOnKey) override { Wait(deadlineNs, wakeOnKey); }
  void IdlePoll() override { Wait(NowNs() + IdlePollLimitNs, true); }
  void Poll() override;

  // Shows what the machine shows now, retrace or not: before a screenshot, and at the end.
  void ShowNow();
  void WriteShot(const std::string& name);
  const std::string& StopMessage() const { return stopMessage_; }
  const DisplayState& Shown() const { return pacer_.ShownState(); }

 private:
  void Wait(int64_t deadlineNs, bool wakeOnKey);
  void SleepUntil(int64_t ns);
  void HandleEvent(const SDL_Event& event);
  void HandleKeyPress(const SDL_KeyboardEvent& key);
  void Push(BiosKey key);
  void PressScriptedKeys(int64_t now);
  int64_t NextScriptEventNs() const;
  void CheckDisplay(int64_t now);
  void Show(const DisplayChanges& changes, int64_t frame);
  int64_t NextDisplayCheck() const;
  void SaveScreenshot();

  WindowView& view_;
  WindowAutomation automation_;
  std::chrono::steady_clock::time_point start_;
  FramePacer pacer_;
  Frame frame_;
  bool keyPushed_ = false;      // during the current wait
  bool dropText_ = false;       // the key just pressed was taken whole; its text is not typed
  uint8_t textScanCode_ = 0;    // the key whose text comes next
  std::optional<ScriptClock> clock_;  // over automation_.Script, on the real clock
  int64_t quitCheckedNs_ = 0;
  std::string stopMessage_;
};

// Only a close (or SIGINT and SIGTERM, which SDL makes one) is looked for; keys and the
// window's other events stay queued in order for the next wait.
void WindowHost::Poll() {
  const int64_t now = NowNs();
  if (now - quitCheckedNs_ < QuitCheckNs) return;
  quitCheckedNs_ = now;
  SDL_PumpEvents();
  if (SDL_HasEvent(SDL_QUIT)) throw ProgramExit{0};
}

void WindowHost::Wait(int64_t deadlineNs, bool wakeOnKey) {
  pacer_.BeginWait(NowNs());
  keyPushed_ = false;
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
    const int64_t now = NowNs();
    PressScriptedKeys(now);
    if (now >= NextDisplayCheck()) CheckDisplay(now);
    if ((keyPushed_ && wakeOnKey) || now >= deadlineNs) return;
    SleepUntil(std::min({deadlineNs, NextDisplayCheck(), NextScriptEventNs()}));
  }
}

void WindowHost::SleepUntil(int64_t ns) {
  const int64_t remaining = ns - NowNs();
  if (remaining <= 0) return;
  if (remaining <= FineSleepNs) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(remaining));
    return;
  }
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, int((remaining - FineSleepNs / 2) / NsPerMs)) == 1) HandleEvent(event);
}

int64_t WindowHost::NextDisplayCheck() const { return pacer_.NextCheckNs(); }

void WindowHost::CheckDisplay(int64_t now) {
  DisplayChanges changes;
  if (pacer_.Check(now, changes)) Show(changes, FrameAt(now));
}

void WindowHost::ShowNow() {
  const int64_t now = NowNs();
  DisplayChanges changes;
  if (pacer_.CheckNow(now, changes)) Show(changes, FrameAt(now));
}

void WindowHost::Show(const DisplayChanges& changes, int64_t frame) {
  pacer_.Shown(frame);
  const int width = frame_.Width, height = frame_.Height;
  RenderDisplay(pacer_.State(), changes, frame_);
  if (changes.Full || pacer_.State().Mode == GraphicsMode320x200 || frame_.Width != width || frame_.Height != height) {
    view_.Upload(frame_, 0, frame_.Height);
  } else {
    // Runs of changed rows, each one texture update.
    for (int row = 0; row < TextRows;) {
      if (!changes.Rows.test(size_t(row))) {
        ++row;
        continue;
      }
      const int first = row;
      while (row < TextRows && changes.Rows.test(size_t(row))) ++row;
      view_.Upload(frame_, first * CellHeight, (row - first) * CellHeight);
    }
  }
  view_.Present();
  TraceEvent("present");
}

void WindowHost::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      throw ProgramExit{0};
    case SDL_KEYDOWN:
      HandleKeyPress(event.key);
      break;
    case SDL_TEXTINPUT:
      if (!dropText_) {
        for (const BiosKey key : TextToBios(event.text.text, textScanCode_)) Push(key);
      }
      textScanCode_ = 0;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        view_.Refresh();
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      view_.TexturesLost();
      if (frame_.Width > 0) view_.Upload(frame_, 0, frame_.Height);
      view_.Present();
      break;
    default:
      break;
  }
}

void WindowHost::HandleKeyPress(const SDL_KeyboardEvent& key) {
  const SDL_Scancode scancode = key.keysym.scancode;
  const int modifiers = key.keysym.mod;
  dropText_ = false;
  textScanCode_ = 0;
  const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
  if ((modifiers & KMOD_ALT) && enter) {
    if (!key.repeat) view_.ToggleFullscreen();
    dropText_ = true;
    return;
  }
  // Ctrl+F5: a key the program never reads, so the screenshot takes nothing from it.
  if ((modifiers & KMOD_CTRL) && scancode == SDL_SCANCODE_F5) {
    if (!key.repeat) SaveScreenshot();
    dropText_ = true;
    return;
  }
  const PcKeyPress press = KeyPressFromSdl(scancode, key.keysym.sym, modifiers);
  if (const auto bios = KeyPressToBios(press.Usage, press.Letter, press.Modifiers)) {
    Push(*bios);
    dropText_ = true;
    return;
  }
  textScanCode_ = XtScanCode(press.Usage);
}

void WindowHost::Push(BiosKey key) {
  PushKey(key.Character, key.ScanCode);
  keyPushed_ = true;
}

// Every key that is due is pressed, whatever the wait: a person presses keys at their time.
void WindowHost::PressScriptedKeys(int64_t now) {
  if (!clock_) return;
  while (const auto event = clock_->NextBy(now)) {
    if (event->What != ScriptClock::Due::Key) {
      for (const std::string& name : automation_.Script->DumpsAtEnd) WriteShot(name);
      stopMessage_ = "window: end of key script";
      throw ProgramExit{ExitEndOfScript};
    }
    const ScriptKey& key = clock_->TakeKey();
    for (const std::string& name : key.DumpsBefore) WriteShot(name);
    Push({key.Character, key.ScanCode});
  }
}

int64_t WindowHost::NextScriptEventNs() const {
  if (!clock_) return NoScriptEvent;
  const auto event = clock_->NextBy(NoScriptEvent);
  return event ? event->AtNs : NoScriptEvent;
}

void WindowHost::WriteShot(const std::string& name) {
  if (automation_.ShotDirectory.empty()) return;
  ShowNow();
  Frame shown;
  std::string error;
  const std::string path = automation_.ShotDirectory + "/" + name + ".png";
  if (!view_.ReadBack(shown)) {
    std::fprintf(stderr, "zarph: cannot read the window back for %s: %s\n", path.c_str(), SDL_GetError());
  } else if (!WriteFramePng(path, shown, error)) {
    std::fprintf(stderr, "zarph: %s\n", error.c_str());
  }
}

void WindowHost::SaveScreenshot() {
  Frame shown;
  if (!view_.ReadBack(shown)) shown = frame_;  // the window is smaller than the frame
  const std::string path = ScreenshotPath();
  std::string error;
  if (WriteFramePng(path, shown, error)) {
    std::fprintf(stderr, "zarph: screenshot saved to %s\n", path.c_str());
  } else {
    std::fprintf(stderr, "zarph: %s\n", error.c_str());
  }
}

struct DetachedAtEnd {
  DetachedAtEnd() = default;
  DetachedAtEnd(const DetachedAtEnd&) = delete;
  DetachedAtEnd& operator=(const DetachedAtEnd&) = delete;
  ~DetachedAtEnd() { AttachHost(nullptr); }
};

std::string RunErrorMessage() {
  const RunErrorReport& error = LastRunError();
  std::string message = error.Report;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  if (!error.Reason.empty()) message += "\n\n" + error.Reason;
  return message + "\n\n" + RunErrorAdvice(error.Code, GetDataDirectory()) + ".";
}

// The window's libraries speak on standard error while they look for a display and a GL
// driver (the Wayland client about a missing runtime folder, Mesa's loader about drivers it
// tries), ahead of the program's own message when none is found. Mesa is asked to keep quiet
// unless the user has said otherwise; what the others say is held as diagnostics.
std::unique_ptr<WindowView> OpenWindowQuietly(const WindowOptions& options) {
  CatchLibraryMessages();
  setenv("LIBGL_DEBUG", "quiet", 0);
  setenv("EGL_LOG_LEVEL", "fatal", 0);
  StderrCapture capture;
  return std::make_unique<WindowView>(options);
}

}  // namespace

RunResult RunWindowHost(const WindowOptions& options, RunSettings settings, const std::function<void()>& entry) {
  WindowAutomation automation;
  std::string error;
  if (!ReadWindowAutomation(automation, error)) {
    std::fprintf(stderr, "zarph: %s\n", error.c_str());
    return RunNotStarted(ExitUsage);
  }
  const bool automated = automation.Script.has_value();
  const std::string finalShot = automation.ShotDirectory.empty() ? "" : "final";
  try {
    auto view = OpenWindowQuietly(options);
    SpeakerOutputEnable();
    settings.Outputs.System = &SystemAudio();
    auto host = std::make_unique<WindowHost>(*view, std::move(automation));
    const DetachedAtEnd detach;  // before the host goes, however the run ends
    const RunResult result = RunProgram(*host, settings, entry);
    if (!result.Started) {
      std::fprintf(stderr, "zarph: %s\n", result.Error.c_str());
      return RunNotStarted(ExitUsage);  // the trace's error is said
    }
    host->ShowNow();  // the last screen, a runtime error's report on it
    if (!finalShot.empty()) host->WriteShot(finalShot);
    // A message box would wait for a person that an automated run does not have.
    if (LastRunError().Code != 0 && !automated) view->ShowError(RunErrorMessage());
    if (!host->StopMessage().empty()) std::fprintf(stderr, "%s\n", host->StopMessage().c_str());
    // The window goes first, so that the screen shows up where the user looks next.
    const std::string screen = TextScreenForTerminal(host->Shown());
    view.reset();
    if (isatty(STDOUT_FILENO)) {
      std::fwrite(screen.data(), 1, screen.size(), stdout);
      std::fflush(stdout);
    }
    return result;
  } catch (const std::runtime_error& failure) {
    std::fprintf(stderr, "zarph: %s\nzarph: the window needs a desktop (DISPLAY or WAYLAND_DISPLAY); without one, "
                         "choose --terminal or --headless\n", failure.what());
    return RunNotStarted(ExitNoWindow);
  }
}
