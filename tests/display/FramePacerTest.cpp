#include "display/FramePacer.h"

#include <algorithm>

#include "support/MachineFixture.h"

namespace {

constexpr uint16_t HiddenCursor = 0x2607;  // the default shape with CH bit 5 set: nothing blinks

struct PacingCase {
  const char* Name;
  int64_t ChangeNs;     // when the program writes a character, after frame 0 was shown
  int64_t NextCheckNs;  // when the wait that follows may look: at once when it is past
};

// Frame 0 showed a picture: a change in it waits for frame 1, a later one shows at once.
const PacingCase PacingCases[] = {
    {"in the frame already shown", FrameNs / 2, FrameNs},
    {"at the very end of that frame", FrameNs - 1, FrameNs},
    {"in the next frame", FrameNs + 5, FrameNs},
    {"frames later", 7 * FrameNs + 5, FrameNs},
};

}  // namespace

class FramePacerTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Machine().CursorShape = HiddenCursor;
    DisplayChanges changes;
    pacer_.BeginWait(0);
    ASSERT_TRUE(pacer_.Check(0, changes));  // the first look shows the whole screen
    pacer_.Shown(0);
  }
  static void WriteCharacter(char c) { Machine().Memory[TextSegment * 16] = uint8_t(c); }

  FramePacer pacer_;
};

TEST_F(FramePacerTest, AChangeShowsAtTheFirstFrameNotShownYet) {
  char written = 'A';
  for (const PacingCase& c : PacingCases) {
    SCOPED_TRACE(c.Name);
    WriteCharacter(written++);
    pacer_.BeginWait(c.ChangeNs);
    EXPECT_EQ(pacer_.NextCheckNs(), c.NextCheckNs);
    const int64_t lookNs = std::max(c.ChangeNs, c.NextCheckNs);
    DisplayChanges changes;
    ASSERT_TRUE(pacer_.Check(lookNs, changes));
    EXPECT_FALSE(changes.Full);
    EXPECT_EQ(changes.Rows.to_ulong(), 1u);  // row 1 alone
    EXPECT_EQ(pacer_.NextCheckNs(), NoBlinkChange);  // and then nothing until the next change
    pacer_.Shown(0);  // as frame 0 again, for the next case
  }
}

// A host whose screen was lost (a terminal cleared or resized) gets the whole screen again at
// the next frame, though the machine did not change.
TEST_F(FramePacerTest, ShowAllAgainGivesTheWholeScreenAtTheNextFrame) {
  pacer_.BeginWait(FrameNs / 2);
  EXPECT_EQ(pacer_.NextCheckNs(), NoBlinkChange);
  pacer_.ShowAllAgain();
  EXPECT_EQ(pacer_.NextCheckNs(), FrameNs);
  DisplayChanges changes;
  ASSERT_TRUE(pacer_.Check(FrameNs, changes));
  EXPECT_TRUE(changes.Any);
  EXPECT_TRUE(changes.Full);
  pacer_.Shown(1);
  EXPECT_EQ(pacer_.NextCheckNs(), NoBlinkChange);
  DisplayChanges again;
  EXPECT_FALSE(pacer_.Check(2 * FrameNs, again));  // once: the screen stands still
}
