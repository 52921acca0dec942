// When a host that shows the machine as it changes draws a new picture. Each emulated frame
// shows at most one new picture. A change is shown as soon as the wait that follows it begins,
// unless the frame already showed one; then it waits for the next frame. A frame in which the
// program wrote the DAC is shown even when the levels came out the same, as a fade's first
// steps do after rounding: each step of a fade is one frame. With nothing changed, the next
// look is when a blink phase would change what shows.
//
// Inside one wait the program does not run, so the machine stands still; a wait therefore
// looks once, on entry, whether the machine differs from the picture last shown.
#pragma once

#include <cstdint>

#include "display/Display.h"

class FramePacer {
 public:
  // A wait of the program begins at `nowNs`.
  void BeginWait(int64_t nowNs);
  // When the machine must next be looked at.
  int64_t NextCheckNs() const;
  // Looks at the machine at `nowNs`, when NextCheckNs has come: true, with `changes`, when a
  // new picture of State() is due.
  bool Check(int64_t nowNs, DisplayChanges& changes);
  // Looks at the machine at `nowNs` whatever the rhythm (the last screen, a screenshot): true
  // when it differs from the picture shown.
  bool CheckNow(int64_t nowNs, DisplayChanges& changes);
  // The host showed State() in frame `frame`.
  void Shown(int64_t frame);
  // What the host shows was lost (a cleared or resized terminal): the next look, at the next
  // frame, gives the whole screen as changed.
  void ShowAllAgain();

  // The host blinks the cursor itself, over the picture: the pictures show no cursor, and
  // its phases call for no look at the machine.
  void LeaveCursorToHost() { cursorToHost_ = true; }

  const DisplayState& State() const { return state_; }
  const DisplayState& ShownState() const { return tracker_.Shown(); }

 private:
  DisplayState state_;
  ChangeTracker tracker_;
  int64_t shownFrame_ = -1;      // the frame that showed the last new picture
  int64_t checkedNs_ = 0;        // the time of the last look at the machine
  uint64_t shownDacWrites_ = 0;  // the DAC entries written up to the frame shown last
  bool machineChanged_ = true;   // the machine differs from the frame shown
  bool cursorToHost_ = false;

  void Capture(int64_t nowNs);
};
