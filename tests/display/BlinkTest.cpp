/*
 * Checks when the display next has to be redrawn because something blinks. One table of screens
 * serves three tests: two compare the time NextBlinkChangeNs answers with the expected frame, with
 * and without the cursor's own blinking, and the third steps a ChangeTracker frame by frame to
 * confirm that the first visible change falls there.
 */
#include <string>

#include "display/Display.h"
#include "support/MachineFixture.h"

namespace {

constexpr uint16_t HiddenCursor = 0x2607;  // the default shape with CH bit 5 set
constexpr uint8_t BlinkingWhite = 0x87;
// Frame numbers start at 0, so -1 is free to mean no change; the tests turn it into NoBlinkChange
// before comparing.
constexpr int Never = -1;
constexpr int LastCell = TextColumns * TextRows - 1;
constexpr int NoCell = -1;

struct BlinkCase {
  const char* Name;
  uint8_t Mode;
  uint16_t CursorShape;
  int BlinkingCell;    // the one cell whose attribute blinks, or NoCell
  int64_t NowNs;
  int64_t ChangeFrame;  // the frame NextBlinkChangeNs names, or Never
  int64_t ChangeFrameWithoutCursor;  // the same for a host that blinks the cursor itself
};

// The last nanosecond of a frame: LateIn(7) is 8 * FrameNs - 1, one step before the cursor changes
// at frame 8.
constexpr int64_t LateIn(int64_t frame) { return (frame + 1) * FrameNs - 1; }

// The cursor changes every 8 frames and characters every 16. From frame 12 the next multiples of
// both fall on 16; from frame 3 the cursor's 8 comes before the character's 16.
const BlinkCase Cases[] = {
    {"nothing blinks, cursor hidden", TextMode80x25, HiddenCursor, NoCell, 0, Never, Never},
    {"cursor, early in its phase", TextMode80x25, DefaultCursorShape, NoCell, 3 * FrameNs, 8, Never},
    {"cursor, late in the frame before its change", TextMode80x25, DefaultCursorShape, NoCell, LateIn(7), 8, Never},
    {"cursor, at the start of a phase", TextMode80x25, DefaultCursorShape, NoCell, 8 * FrameNs, 16, Never},
    {"character", TextMode80x25, HiddenCursor, 0, 3 * FrameNs, 16, 16},
    {"character past a cursor phase", TextMode80x25, HiddenCursor, 0, 20 * FrameNs, 32, 32},
    {"character in the last cell", TextMode80x25, HiddenCursor, LastCell, LateIn(31), 32, 32},
    {"cursor and character: the cursor's change comes first", TextMode80x25, DefaultCursorShape, 0, 3 * FrameNs, 8, 16},
    {"cursor and character: both change", TextMode80x25, DefaultCursorShape, 0, 12 * FrameNs, 16, 16},
    {"mode 13h blinks nothing", GraphicsMode320x200, DefaultCursorShape, 0, 3 * FrameNs, Never, Never},
};

}  // namespace

class BlinkTest : public MachineTest {
 protected:
  void SetUpScreen(const BlinkCase& c) {
    MachineState& m = Machine();
    m.Mode = c.Mode;
    m.CursorShape = c.CursorShape;
    // A cell is two bytes, the character and then its attribute, hence the + 1.
    if (c.BlinkingCell != NoCell) m.Memory[TextSegment * 16 + size_t(c.BlinkingCell) * 2 + 1] = BlinkingWhite;
  }
  static DisplayState At(int64_t ns) {
    DisplayState state;
    CaptureDisplay(state, ns);
    return state;
  }
};

TEST_F(BlinkTest, NextChangeIsTheNearestPhaseBoundaryOfWhatBlinks) {
  for (const BlinkCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    // Clears the blinking cell that an earlier row left in text memory.
    ResetMachine(FullHeapBytes);
    SetUpScreen(c);
    const int64_t expected = c.ChangeFrame == Never ? NoBlinkChange : c.ChangeFrame * FrameNs;
    EXPECT_EQ(NextBlinkChangeNs(At(c.NowNs), c.NowNs), expected);
  }
}

TEST_F(BlinkTest, AHostThatBlinksTheCursorItselfIsWokenOnlyForCharacters) {
  for (const BlinkCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    ResetMachine(FullHeapBytes);
    SetUpScreen(c);
    const int64_t expected = c.ChangeFrameWithoutCursor == Never ? NoBlinkChange : c.ChangeFrameWithoutCursor * FrameNs;
    EXPECT_EQ(NextBlinkChangeNs(At(c.NowNs), c.NowNs, false), expected);
  }
}

// The hosts sleep until the answer, so the change tracker must see nothing before it and a
// change at it: waking later would show a blink late, waking earlier would waste a frame.
TEST_F(BlinkTest, ChangeTrackerSeesTheFirstChangeAtTheAnsweredFrame) {
  // Well past frame 32, the latest change in the table, so a row marked Never is watched through
  // several phases.
  constexpr int64_t Horizon = 4 * CharacterBlinkFrames;
  for (const BlinkCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    ResetMachine(FullHeapBytes);
    SetUpScreen(c);
    ChangeTracker tracker;
    // The first update is the baseline that later frames are compared with, so its result is
    // ignored.
    tracker.Update(At(c.NowNs));
    int64_t firstChange = Never;
    for (int64_t frame = FrameAt(c.NowNs) + 1; frame <= Horizon && firstChange == Never; ++frame) {
      if (tracker.Update(At(frame * FrameNs)).Any) firstChange = frame;
    }
    EXPECT_EQ(firstChange, c.ChangeFrame);
  }
}
