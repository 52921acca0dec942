/*
 * Copies what the machine displays into a DisplayState and works out what has to be drawn again.
 * CaptureDisplay takes the copy and derives the blink phases from the time; ChangeTracker::Update
 * compares it with the state it keeps and reports a full redraw or single rows. NextBlinkChangeNs
 * tells a waiting host when blinking alone will alter the picture.
 */
#include "display/Display.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t BlinkBit = 0x80;

bool CursorShown(const DisplayState& s) {
  return s.Mode == TextMode80x25 && CursorVisible(s.CursorShape) && s.CursorVisible;
}

bool RowHasBlink(const DisplayState& s, int row) {
  for (int x = 0; x < TextColumns; ++x) {
    // Each cell is two bytes, the attribute second, hence the + 1.
    if (s.Text[(row * TextColumns + x) * 2 + 1] & BlinkBit) return true;
  }
  return false;
}

bool ScreenHasBlink(const DisplayState& s) {
  for (int row = 0; row < TextRows; ++row) {
    if (RowHasBlink(s, row)) return true;
  }
  return false;
}

// A phase of `phaseFrames` frames begins at every multiple of it.
int64_t NextPhaseStartNs(int64_t frame, int64_t phaseFrames) {
  // Always later than `frame`: with phases of 8, frame 20 gives 24, and so does frame 16.
  return (frame / phaseFrames + 1) * phaseFrames * FrameNs;
}

}  // namespace

int64_t FrameAt(int64_t ns) { return ns / FrameNs; }

void CaptureDisplay(DisplayState& state, int64_t ns) {
  const MachineState& m = Machine();
  state.Mode = m.Mode;
  std::memcpy(state.Text.data(), &m.Memory[TextSegment * 16], TextScreenBytes);
  // In other modes Pixels keeps its earlier contents, so the comparisons below look at it only in
  // this mode.
  if (m.Mode == GraphicsMode320x200) std::memcpy(state.Pixels.data(), &m.Memory[GraphicsSegment * 16], GraphicsPixels);
  state.Dac = m.Dac;
  state.CursorX = m.CursorX;
  state.CursorY = m.CursorY;
  state.CursorShape = m.CursorShape;
  const int64_t frame = FrameAt(ns);
  // Frames 0 to 15 show the characters, 16 to 31 hide them, and so on.
  state.BlinkVisible = (frame / CharacterBlinkFrames) % 2 == 0;
  state.CursorVisible = (frame / CursorBlinkFrames) % 2 == 0;
}

int64_t NextBlinkChangeNs(const DisplayState& shown, int64_t nowNs, bool cursorBlinks) {
  if (shown.Mode != TextMode80x25) return NoBlinkChange;
  const int64_t frame = FrameAt(nowNs);
  int64_t next = NoBlinkChange;
  if (cursorBlinks && CursorVisible(shown.CursorShape)) next = NextPhaseStartNs(frame, CursorBlinkFrames);
  if (ScreenHasBlink(shown)) next = std::min(next, NextPhaseStartNs(frame, CharacterBlinkFrames));
  return next;
}

bool ShowsSameScreen(const DisplayState& a, const DisplayState& b) {
  if (a.Mode != b.Mode || a.CursorX != b.CursorX || a.CursorY != b.CursorY || a.CursorShape != b.CursorShape) {
    return false;
  }
  if (std::memcmp(a.Dac.data(), b.Dac.data(), sizeof a.Dac) != 0) return false;
  if (a.Mode == GraphicsMode320x200) return a.Pixels == b.Pixels;
  return a.Text == b.Text;
}

DisplayChanges ChangeTracker::Update(const DisplayState& next) {
  DisplayChanges changes;
  const DisplayState& last = shown_;
  // A full change leaves Rows empty, so callers must look at Full first.
  if (first_ || next.Mode != last.Mode || std::memcmp(next.Dac.data(), last.Dac.data(), sizeof next.Dac) != 0 ||
      (next.Mode == GraphicsMode320x200 && next.Pixels != last.Pixels)) {
    changes.Any = changes.Full = true;
  } else if (next.Mode == TextMode80x25) {
    for (int row = 0; row < TextRows; ++row) {
      const size_t at = size_t(row) * TextColumns * 2;
      if (std::memcmp(&next.Text[at], &last.Text[at], TextColumns * 2) != 0) changes.Rows.set(size_t(row));
      // Testing `next` alone is enough: a row that has just lost its blinking cells differs in its
      // text and is caught above.
      if (next.BlinkVisible != last.BlinkVisible && RowHasBlink(next, row)) changes.Rows.set(size_t(row));
    }
    const bool cursorMoved = next.CursorX != last.CursorX || next.CursorY != last.CursorY ||
                             next.CursorShape != last.CursorShape || CursorShown(next) != CursorShown(last);
    if (cursorMoved) {
      // The old row must lose the cursor and the new one gain it. bitset::set throws for a
      // position out of range, so both must be below TextRows.
      changes.Rows.set(size_t(next.CursorY));
      changes.Rows.set(size_t(last.CursorY));
    }
    changes.Any = changes.Rows.any();
  }
  first_ = false;
  if (changes.Any) {
    shown_ = next;
  } else {
    shown_.BlinkVisible = next.BlinkVisible;  // phases move on even when nothing shows it
    shown_.CursorVisible = next.CursorVisible;
  }
  return changes;
}
