/*
 * Compares what the text fades put into the DAC with the saved colours, and uses the machine's
 * clock and trace to check their pace and the number of writes.
 */
#include "vga/TextFade.h"

#include "support/MachineFixture.h"

using TextFadeTest = MachineTest;

TEST_F(TextFadeTest, LevelsScaleTheSavedColoursWithTruncation) {
  struct Case {
    uint8_t Saved, Level, Shown;
  };
  // The level is a fraction of 63: 42 * 31 / 63 is 20.67 and shows as 20, and 1 * 62 / 63 falls to
  // 0.
  for (Case c : {Case{42, 31, 20}, {63, 31, 31}, {21, 62, 20}, {63, 63, 63}, {63, 0, 0}, {1, 62, 0}}) {
    SavedTextColours[5] = {c.Saved, c.Saved, c.Saved};
    SetTextLevel(c.Level);
    EXPECT_EQ(Machine().Dac[5].Green, c.Shown) << int(c.Saved) << " at " << int(c.Level);
  }
}

TEST_F(TextFadeTest, FadeOutSavesTheColoursAndGoesToBlackInSixtyFourStepsOf20Ms) {
  PortOut(DacWriteIndexPort, 200);  // an entry the fades never touch
  for (uint8_t v : {11, 22, 33}) PortOut(DacDataPort, v);
  const auto before = Machine().Dac;
  BeginTrace();
  const int64_t start = NowNs();
  FadeTextOut();
  EXPECT_EQ(NowNs() - start, TextFadeLevels * 20 * NsPerMs);
  const auto events = Events(EndTrace());
  int delays = 0, entryWrites = 0;
  for (const std::string& e : events) {
    delays += e == "delay 20";
    // The event must end in a count of 1, so entries written together as one longer run would not
    // be counted.
    entryWrites += e.rfind("dac ", 0) == 0 && e.substr(e.rfind(' ')) == " 1";
  }
  EXPECT_EQ(delays, 64);
  EXPECT_EQ(entryWrites, 64 * 64) << "one index write per entry per step";
  for (int i = 0; i < TextFadeEntries; ++i) {
    EXPECT_EQ(SavedTextColours[i][0], before[i].Red) << i;
    EXPECT_EQ(Machine().Dac[i].Red, 0);
    EXPECT_EQ(Machine().Dac[i].Blue, 0);
  }
  EXPECT_EQ(Machine().Dac[200].Blue, 33);

  // The faded entries are black by now, so the fade-in depends on the colours that the fade-out
  // saved.
  FadeTextIn();
  for (int i = 0; i < DacEntries; ++i) {
    EXPECT_EQ(Machine().Dac[i].Red, before[i].Red) << i;
    EXPECT_EQ(Machine().Dac[i].Blue, before[i].Blue) << i;
  }
}
