#include "hosts/browser/BrowserHost.h"

#include <algorithm>
#include <string_view>

#include "display/ScreenDump.h"
#include "texttables/ExitStatus.h"
#include "hosts/browser/PageImports.h"
#include "hosts/keys/PcKeys.h"
#include "pc/Trace.h"
#include "shell/Shell.h"
#include "texttables/PcKeyCodes.h"
#include "texttables/Cp437.h"

namespace {

constexpr double NsPerPageMs = 1e6;
// A keyboard poll that finds nothing on the virtual clock lets this much time pass, as on the
// headless host, so that polling loops reach the next scripted key without spinning.
constexpr int64_t ScriptPollStepNs = NsPerMs;
// A keyboard poll on the page's clock returns at the latest after this, keys or not.
constexpr int64_t IdlePollLimitNs = 1000 * NsPerMs;
// How often a scripted run, which runs as fast as it can, lets the page draw: about the rate
// of a browser's animation frames.
constexpr int64_t ScriptDrawIntervalNs = 16 * NsPerMs;
// How often long work that does not wait gives the browser a turn: within the tenth of a
// second a person notices.
constexpr int64_t PollYieldNs = 50 * NsPerMs;

// Attribute bits 0-3: the foreground colour, the cursor's.
constexpr uint8_t ForegroundBits = 0x0F;

constexpr BiosKey RightKey{PcKeyChar::Extended, PcKey::Right}, DownKey{PcKeyChar::Extended, PcKey::Down};
constexpr BiosKey EnterKey{PcKeyChar::Enter, PcKey::Enter};

}  // namespace

bool KeysToOpen(int menu, int item, std::vector<BiosKey>& keys, std::string& error) {
  std::string why;
  if (!EntryShowsRecord(menu, item, why)) {
    error = "open=" + std::to_string(menu) + "." + std::to_string(item) + ": " + why;
    return false;
  }
  keys.assign(size_t(menu - 1), RightKey);
  keys.insert(keys.end(), size_t(item - 1), DownKey);
  keys.push_back(EnterKey);
  return true;
}

bool CheckTimeLimit(double ms, std::string& error) {
  if (ms >= 1 && ms <= double(LongestTimeLimitMs) && ms == double(int64_t(ms))) return true;
  error = "max-time takes a whole number of ms from 1 to " + std::to_string(LongestTimeLimitMs) + ", as --max-time does";
  return false;
}

BrowserHost::BrowserHost(BrowserOptions options) : options_(std::move(options)), startMs_(PageNowMs()) {
  if (options_.Script || options_.MaxTimeMs) {
    limitMs_ = options_.MaxTimeMs.value_or(DefaultTimeLimitMs);
    limitNs_ = limitMs_ * NsPerMs;
  }
  if (options_.Script) clock_.emplace(*options_.Script, limitNs_);
  // On the page's clock the cursor blinks as an element of the page over the canvas, which
  // the browser's compositor redraws alone: the frames and the program's waits leave it out.
  if (!options_.Script) pacer_.LeaveCursorToHost();
}

int64_t BrowserHost::PageNs() const { return static_cast<int64_t>((PageNowMs() - startMs_) * NsPerPageMs); }

int64_t BrowserHost::NowNs() { return options_.Script ? virtualNs_ : PageNs(); }

void BrowserHost::WaitUntil(int64_t deadlineNs, bool wakeOnKey) {
  if (Machine().Mode == GraphicsMode320x200) introSeen_ = true;
  keyPushed_ = false;
  if (wakeOnKey) PressOpenKey();
  if (keyPushed_) return;
  if (options_.Script) {
    ScriptedWait(deadlineNs, wakeOnKey);
  } else {
    PacedWait(deadlineNs, wakeOnKey);
  }
}

void BrowserHost::IdlePoll() {
  WaitUntil(NowNs() + (options_.Script ? ScriptPollStepNs : IdlePollLimitNs), true);
}

void BrowserHost::Poll() {
  if (options_.Script) return;
  const int64_t now = PageNs();
  if (now - pollYieldPageNs_ < PollYieldNs) return;
  pollYieldPageNs_ = now;
  PageYield();  // keys pressed meanwhile wait in the page for the next wait
}

void BrowserHost::SpeakerTone(uint16_t hertz) { PageSpeakerTone(hertz); }

void BrowserHost::PressOpenKey() {
  if (!introSeen_ || Machine().Mode != TextMode80x25 || Machine().KeyCount != 0) return;
  if (openKeysPressed_ >= options_.OpenKeys.size()) return;
  const BiosKey key = options_.OpenKeys[openKeysPressed_++];
  PushKey(key.Character, key.ScanCode);
  keyPushed_ = true;
}

// The headless host's time limit, its status and its message.
void BrowserHost::StopAtTimeLimit() {
  const std::string message = TimeLimitMessage(limitMs_);
  PageReport(message.data(), uint32_t(message.size()));
  EndRun(ExitTimeLimit);
}

// The headless host's clock: the wait's time passes at once, the script's keys come at theirs.
void BrowserHost::ScriptedWait(int64_t deadlineNs, bool wakeOnKey) {
  DrawNowAndThen();
  while (const auto event = clock_->NextBy(deadlineNs)) {
    virtualNs_ = std::max(virtualNs_, event->AtNs);
    if (event->What == ScriptClock::Due::TimeLimit) StopAtTimeLimit();
    if (event->What == ScriptClock::Due::EndOfScript) {
      for (const std::string& name : options_.Script->DumpsAtEnd) Dump(name);
      EndRun(ExitEndOfScript);
    }
    const ScriptKey& key = clock_->TakeKey();
    for (const std::string& name : key.DumpsBefore) Dump(name);
    PushKey(key.Character, key.ScanCode);
    if (wakeOnKey) return;
  }
  virtualNs_ = std::max(virtualNs_, deadlineNs);
}

void BrowserHost::DrawNowAndThen() {
  const int64_t now = PageNs();
  if (now - drawnAtPageNs_ < ScriptDrawIntervalNs) return;
  ShowNow();
  PageYield();
  drawnAtPageNs_ = PageNs();
}

// The window host's rhythm, on the page's timers.
void BrowserHost::PacedWait(int64_t deadlineNs, bool wakeOnKey) {
  pacer_.BeginWait(NowNs());
  for (;;) {
    TakePageKeys();
    const int64_t now = NowNs();
    if (now >= limitNs_) StopAtTimeLimit();
    if (now >= pacer_.NextCheckNs()) CheckDisplay(now);
    if ((keyPushed_ && wakeOnKey) || now >= deadlineNs) return;
    PageSleepUntil(startMs_ + double(std::min({deadlineNs, pacer_.NextCheckNs(), limitNs_})) / NsPerPageMs);
  }
}

void BrowserHost::TakePageKeys() {
  PageKey key;
  while (PageTakeKey(&key) != 0) {
    if (const auto bios = KeyPressToBios(key.Usage, char(key.Letter), key.Modifiers)) {
      PushKey(bios->Character, bios->ScanCode);
      keyPushed_ = true;
      continue;
    }
    const std::string_view text(key.Text, std::min<size_t>(key.TextLength, sizeof key.Text));
    for (const BiosKey typed : TextToBios(text, XtScanCode(key.Usage))) {
      PushKey(typed.Character, typed.ScanCode);
      keyPushed_ = true;
    }
  }
}

void BrowserHost::CheckDisplay(int64_t now) {
  DisplayChanges changes;
  if (pacer_.Check(now, changes)) Show(changes, FrameAt(now));
}

void BrowserHost::ShowNow() {
  const int64_t now = NowNs();
  DisplayChanges changes;
  if (pacer_.CheckNow(now, changes)) Show(changes, FrameAt(now));
}

void BrowserHost::Show(const DisplayChanges& changes, int64_t frame) {
  pacer_.Shown(frame);
  const int width = frame_.Width, height = frame_.Height;
  RenderDisplay(pacer_.State(), changes, frame_);
  // Only the rows drawn again go to the canvas: a blinking cursor is two rows of cells, and
  // a browser without a GPU composites what changed on the CPU.
  int firstLine = 0, lines = frame_.Height;
  const bool whole = changes.Full || pacer_.State().Mode == GraphicsMode320x200 || frame_.Width != width ||
                     frame_.Height != height;
  if (!whole) {
    int first = TextRows, last = -1;
    for (int row = 0; row < TextRows; ++row) {
      if (!changes.Rows.test(size_t(row))) continue;
      first = std::min(first, row);
      last = row;
    }
    if (last < 0) return;  // nothing drawn: a DAC write that left the colours as they were
    firstLine = first * CellHeight;
    lines = (last - first + 1) * CellHeight;
  }
  PagePresent(frame_.Pixels.data(), frame_.Width, frame_.Height, firstLine, lines);
  MirrorText(pacer_.State());
  if (!options_.Script) PlaceCursor(pacer_.State());
  // A scripted run draws when the page's clock says, which no two runs share: its trace
  // stays the headless host's.
  if (!options_.Script) TraceEvent("present");
}

void BrowserHost::MirrorText(const DisplayState& shown) {
  if (mirrored_ && mirrored_->Mode == shown.Mode && mirrored_->Text == shown.Text &&
      mirrored_->CursorX == shown.CursorX && mirrored_->CursorY == shown.CursorY &&
      mirrored_->CursorShape == shown.CursorShape) {
    return;  // a blink phase: the text is as it was
  }
  mirrored_ = shown;
  if (shown.Mode == GraphicsMode320x200) {
    PageScreenText(nullptr, 0, nullptr, 0, 0, 0);
    return;
  }
  std::string text;
  std::array<uint8_t, TextColumns * TextRows> attributes{};
  for (int cell = 0; cell < TextColumns * TextRows; ++cell) {
    AppendCp437AsUtf8(text, shown.Text[size_t(cell) * 2]);
    attributes[size_t(cell)] = shown.Text[size_t(cell) * 2 + 1];
    if (cell % TextColumns == TextColumns - 1) text += '\n';
  }
  PageScreenText(text.data(), uint32_t(text.size()), attributes.data(), shown.CursorX, shown.CursorY,
                 shown.CursorShape);
}

void BrowserHost::PlaceCursor(const DisplayState& shown) {
  const CursorLines lines = shown.Mode == TextMode80x25 ? CursorScanLines(shown.CursorShape) : CursorLines{};
  const size_t cell = (size_t(shown.CursorY) * TextColumns + size_t(shown.CursorX)) * 2 + 1;
  const uint8_t attribute = cell < shown.Text.size() ? shown.Text[cell] : 0;
  const uint32_t colour = DacColour(shown.Dac[TextColourDacEntry[attribute & ForegroundBits]]) & 0xFFFFFF;
  const std::array<int64_t, 5> placed{shown.CursorX, shown.CursorY, lines.First, lines.Last, colour};
  if (placed == cursorPlaced_) return;
  cursorPlaced_ = placed;
  PageCursor(shown.CursorX, shown.CursorY, lines.First, lines.Last, colour);
}

double BrowserHost::BlinkAfterEnd() {
  if (options_.Script) return -1;  // the virtual clock stands still once the script ends
  ShowNow();
  const int64_t now = NowNs(), next = NextBlinkChangeNs(pacer_.ShownState(), now);
  return next == NoBlinkChange ? -1 : double(next - now) / NsPerPageMs;
}

void BrowserHost::DumpForPage() { Dump(""); }

void BrowserHost::Dump(const std::string& name) {
  const std::string text = FormatScreenDump();
  PageDump(name.data(), uint32_t(name.size()), text.data(), uint32_t(text.size()));
}
