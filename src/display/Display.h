// What the display shows at one moment, and what changed since the frame shown before: the
// one change-tracking step that every host that draws the machine uses.
//
// VGA blink rates, at 70 frames a second: blinking characters (attribute bit 7) show for 16
// frames and hide for 16; the cursor shows for 8 frames and hides for 8.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "pc/Machine.h"

constexpr int CharacterBlinkFrames = 16;
constexpr int CursorBlinkFrames = 8;

struct DisplayState {
  uint8_t Mode = TextMode80x25;
  std::array<uint8_t, TextScreenBytes> Text{};   // character, attribute per cell
  std::array<uint8_t, GraphicsPixels> Pixels{};  // mode 13h only
  std::array<DacEntry, DacEntries> Dac{};
  int CursorX = 0, CursorY = 0;  // 0-based screen cell
  uint16_t CursorShape = DefaultCursorShape;
  bool BlinkVisible = true;   // blinking characters in their shown phase
  bool CursorVisible = true;  // the cursor in its shown phase (its shape may still hide it)
};

// The frame number of the display at `ns`, and the blink phases it gives.
int64_t FrameAt(int64_t ns);

// The machine's display as it stands, with the blink phases of time `ns`.
void CaptureDisplay(DisplayState& state, int64_t ns);

// NextBlinkChangeNs's answer when blinking never changes the screen: later than any time, so
// that a wait may take it as its deadline.
constexpr int64_t NoBlinkChange = INT64_MAX;

// The start of the first frame after the one of `nowNs` at which blinking changes what
// `shown` shows: a cursor phase while its shape does not hide it, a character phase while a
// character blinks. NoBlinkChange when neither is on the screen, and in mode 13h, where the
// attribute controller blinks nothing.
// `cursorBlinks` false leaves the cursor's phases out, for a host that blinks it itself.
int64_t NextBlinkChangeNs(const DisplayState& shown, int64_t nowNs, bool cursorBlinks = true);

// Whether two states show the same picture, the blink phases aside: what a host that shows
// frames as they change asks on entering a wait.
bool ShowsSameScreen(const DisplayState& a, const DisplayState& b);

struct DisplayChanges {
  bool Any = false;
  bool Full = false;                // the mode, the colours or the picture changed
  std::bitset<TextRows> Rows;       // text rows to draw again, when not Full
};

// Keeps the last state shown; Update tells what differs in the next one and keeps it.
class ChangeTracker {
 public:
  DisplayChanges Update(const DisplayState& next);
  const DisplayState& Shown() const { return shown_; }
  void ForceFull() { first_ = true; }

 private:
  DisplayState shown_;
  bool first_ = true;
};
