// The browser host: the machine on a web page's canvas. Its waits pause the program and give
// the browser's event loop the time until their deadline (the page's timers, never animation
// frames alone, which stop in hidden tabs and headless browsers). Frames are drawn by the one
// renderer into a buffer the page puts on its canvas, as they change, in the window host's
// rhythm (FramePacer).
//
// With a key script (the page's #keys=) the clock is virtual instead, as on the headless host:
// a wait advances it at once, the script's keys come at their times, and the run gives the
// same screens and dumps as the headless host given the same script. The page is drawn now and
// then on the way.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "automation/KeyScript.h"
#include "automation/ScriptClock.h"
#include "display/FramePacer.h"
#include "display/Renderer.h"
#include "hosts/HostWithMusic.h"
#include "texttables/UsKeyboard.h"

struct BrowserOptions {
  std::optional<KeyScript> Script;
  // The keys that pick one entry of the menu bar (#open=M.I), pressed one by one at the
  // program's first keyboard polls after the intro.
  std::vector<BiosKey> OpenKeys;
  // The time limit (max-time=), as the headless host's: with a script, DefaultTimeLimitMs
  // unless given; on the page's own clock, none unless given.
  std::optional<int64_t> MaxTimeMs;
};

// The keys that open item `item` of menu `menu` (both from 1) from where the menu bar opens
// after the intro: the first menu, its first item. False with `error` for an entry that
// shows no record (EntryShowsRecord).
bool KeysToOpen(int menu, int item, std::vector<BiosKey>& keys, std::string& error);

// Whether `ms` (max-time=) is a time limit the headless host's --max-time takes; otherwise
// `error` says which.
bool CheckTimeLimit(double ms, std::string& error);

class BrowserHost final : public HostWithMusic {
 public:
  explicit BrowserHost(BrowserOptions options);
  BrowserHost(const BrowserHost&) = delete;
  BrowserHost& operator=(const BrowserHost&) = delete;

  int64_t NowNs() override;
  void WaitUntil(int64_t deadlineNs, bool wakeOnKey) override;
  void IdlePoll() override;
  void Poll() override;
  void SpeakerTone(uint16_t hertz) override;

  // Draws what the machine shows now: at the end of the run.
  void ShowNow();
  // The screen dump the page shows when the address asks for one (#dump).
  void DumpForPage();
  // After the end of the run: draws the screen as its blink phases show it now, and returns
  // the page's milliseconds until they next change what it shows (a cursor left blinking),
  // or -1 when nothing will change.
  double BlinkAfterEnd();

 private:
  void ScriptedWait(int64_t deadlineNs, bool wakeOnKey);
  void PacedWait(int64_t deadlineNs, bool wakeOnKey);
  void TakePageKeys();
  void PressOpenKey();
  void StopAtTimeLimit();
  void CheckDisplay(int64_t now);
  void Show(const DisplayChanges& changes, int64_t frame);
  void DrawNowAndThen();
  void Dump(const std::string& name);
  void MirrorText(const DisplayState& shown);
  void PlaceCursor(const DisplayState& shown);
  int64_t PageNs() const;

  BrowserOptions options_;
  double startMs_ = 0;
  FramePacer pacer_;
  Frame frame_;
  bool keyPushed_ = false;
  // The script's keys and clock.
  std::optional<ScriptClock> clock_;  // over options_.Script
  int64_t virtualNs_ = 0;
  int64_t limitMs_ = 0;           // the time limit, on whichever clock the run goes by
  int64_t limitNs_ = INT64_MAX;
  int64_t drawnAtPageNs_ = 0;
  // #open=M.I: the intro has been seen (mode 13h), and how many of the keys are pressed.
  bool introSeen_ = false;
  size_t openKeysPressed_ = 0;
  int64_t pollYieldPageNs_ = 0;
  // What the page's text mirror was last given.
  std::optional<DisplayState> mirrored_;
  // The cursor the page was last told of: column, row, first and last line, colour.
  std::array<int64_t, 5> cursorPlaced_{-1, -1, -1, -1, -1};
};
