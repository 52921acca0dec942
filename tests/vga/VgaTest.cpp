/*
 * Checks mode changes, page set-up, palette transfer, fades and palette files against the
 * machine's own state. The fades are followed on two levels: ScalePalette is compared with its
 * formula, and the full fades are judged by their trace events, the elapsed time and the final DAC
 * contents. Heap use is measured as the free bytes before and after, so entering and leaving
 * graphics mode must balance.
 */
#include "vga/Vga.h"

#include <filesystem>
#include <fstream>

#include "support/MachineFixture.h"

namespace {

class VgaTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    VgaInit();
  }
};

// The values stay within the six bits of a DAC channel, and the three bytes of an entry differ, so
// swapped channels show up.
Palette Ramp() {
  Palette p;
  for (int k = 0; k < PaletteBytes; ++k) p[k] = uint8_t(k % 64);
  return p;
}

Palette DacNow() {
  Palette p;
  for (int i = 0; i < PaletteEntries; ++i) {
    const DacEntry e = Machine().Dac[i];
    p[i * 3] = e.Red;
    p[i * 3 + 1] = e.Green;
    p[i * 3 + 2] = e.Blue;
  }
  return p;
}

}  // namespace

TEST_F(VgaTest, EnterGraphicsModeSetsMode13hTheDefaultPaletteAndClearedPages) {
  // This byte is set before the mode change. The heap page can hold 0 there later because the
  // screen is cleared before it is copied.
  Mem(GraphicsSegment, 100) = 7;
  const uint32_t freeBefore = HeapFreeBytes();
  EnterGraphicsMode(2);
  EXPECT_EQ(Machine().Mode, GraphicsMode320x200);
  EXPECT_EQ(SavedVideoMode, TextMode80x25);
  EXPECT_EQ(PageCount, 2);
  EXPECT_EQ(DrawTarget.Segment, GraphicsSegment);
  EXPECT_EQ(DrawTarget.Offset, 0);
  EXPECT_EQ(PageTable[1].Segment, GraphicsSegment);
  EXPECT_EQ(PageTable[3].Segment, 0) << "unused entries are null";
  EXPECT_LT(HeapFreeBytes(), freeBefore);
  EXPECT_EQ(MemBlock(PageTable[2], PageBytes)[100], 0) << "the heap page copies the cleared screen";
  EXPECT_EQ(DacNow(), DefaultPalette);

  LeaveGraphicsMode();
  EXPECT_EQ(Machine().Mode, TextMode80x25);
  EXPECT_EQ(PageCount, 1);
  EXPECT_EQ(HeapFreeBytes(), freeBefore);
  LeaveGraphicsMode();  // a second time frees nothing and sets the mode again
  EXPECT_EQ(HeapFreeBytes(), freeBefore);
  EXPECT_EQ(Machine().Mode, TextMode80x25);
}

TEST_F(VgaTest, OnePageTakesNothingFromTheHeap) {
  const uint32_t freeBefore = HeapFreeBytes();
  EnterGraphicsMode(1);
  EXPECT_EQ(HeapFreeBytes(), freeBefore);
  LeaveGraphicsMode();
  EXPECT_EQ(HeapFreeBytes(), freeBefore);
}

TEST_F(VgaTest, DefaultPaletteHasTheTextColoursAndAGreyAtTheStartOfEachGroup) {
  const uint8_t text[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                               {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                               {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                               {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int c = 0; c < 16; ++c) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(DefaultPalette[c * 3 + k], text[c][k]) << c;
  }
  for (int g = 1; g < 16; ++g) {
    // A group is 16 entries, or 48 bytes. Its first grey follows 4 * g except at the ends: group 2
    // gives 8 and group 14 gives 56, while group 1 is 0 and group 15 is 63 instead of 60.
    const int grey = g == 1 ? 0 : g == 15 ? 63 : 4 * g;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(DefaultPalette[g * 48 + k], grey) << "group " << g;
  }
  for (uint8_t v : DefaultPalette) EXPECT_LE(v, 63);
}

TEST_F(VgaTest, WriteAndReadPaletteGoThroughTheDacPortsInOneRun) {
  BeginTrace();
  WritePalette(Ramp());
  Palette back{};
  ReadPalette(back);
  EXPECT_EQ(back, Ramp());
  // The single event shows that one index write serves all 256 entries and that reading them back
  // adds none.
  EXPECT_EQ(Events(EndTrace()), (std::vector<std::string>{"dac 0 256"}));
}

TEST_F(VgaTest, FadeFramesTruncateTheProduct) {
  // Every byte a palette file can hold, at every step of the fades' step counts and of a few
  // others, and at the edges of the 16-bit counts, against the formula (truncated to a byte
  // where a step beyond the count makes it larger).
  auto check = [](uint16_t step, uint16_t steps) {
    Palette target, work;
    for (int k = 0; k < PaletteBytes; ++k) target[k] = uint8_t(k);
    ScalePalette(work, target, step, steps);
    for (int k = 0; k < PaletteBytes; ++k) {
      // The product needs more than 16 bits, as 255 * 65535 shows. At step 3 of 1 the value 255
      // gives 765, which is 253 as a byte.
      ASSERT_EQ(work[k], uint8_t(target[k] * uint32_t(step) / steps)) << step << "/" << steps << " of " << int(target[k]);
    }
  };
  for (uint16_t steps : {1, 2, 3, 7, 25, 100, 255, 1000}) {
    for (uint16_t step = 0; step <= steps + 2; ++step) check(step, steps);
  }
  for (uint16_t steps : {32767, 65534, 65535}) {
    // The steps are listed because, for the two largest counts, a 16-bit counter could never
    // exceed steps + 2 and the loop above would not end.
    for (uint16_t step : {0, 1, 2, 257, 32766, 32767, 32768, 65533, 65534, 65535}) check(step, steps);
  }
  struct Case {
    uint16_t Step, Steps;
    uint8_t Value;
  };
  for (Case c : {Case{1, 100, 0}, {50, 100, 31}, {1, 25, 2}, {24, 25, 60}}) {
    Palette target, work;
    target.fill(63);
    ScalePalette(work, target, c.Step, c.Steps);
    EXPECT_EQ(work[0], c.Value) << c.Step << "/" << c.Steps;
  }
}

TEST_F(VgaTest, FadeInWritesStepsPlusOneFramesEachAtARetrace) {
  for (int16_t steps : {1, 25}) {
    Start("");
    VgaInit();
    EnterGraphicsMode(2);
    const Palette target = Ramp();
    BeginTrace();
    const int64_t start = NowNs();
    FadePaletteIn(steps, WorkPalette, target);
    const auto events = Events(EndTrace());
    // Steps 0 to 25 make 26 frames of two events, 52 in all. The size is asserted first because
    // the loop reads events in pairs, and the retrace must come before the write it times.
    ASSERT_EQ(events.size(), size_t(2 * (steps + 1)));
    for (size_t i = 0; i < events.size(); i += 2) {
      EXPECT_EQ(events[i], "retrace");
      EXPECT_EQ(events[i + 1], "dac 0 256");
    }
    EXPECT_EQ(WorkPalette, target);
    EXPECT_EQ(DacNow(), target);
    // The fade can start within a frame, so the first wait may be shorter than FrameNs. For 25
    // steps the total lies above 25 frames and is at most 26.
    EXPECT_LE(NowNs() - start, (steps + 1) * FrameNs);
    EXPECT_GT(NowNs() - start, steps * FrameNs);

    FadePaletteOut(steps, WorkPalette, target);
    EXPECT_EQ(WorkPalette, Palette{}) << "a finished fade-out leaves the work palette black";
    EXPECT_EQ(DacNow(), Palette{});
  }
}

TEST_F(VgaTest, FadeWithOneStepShowsBlackThenTheTarget) {
  BeginTrace();
  Palette work;
  FadePaletteIn(1, work, Ramp());
  // Four events are two frames, step 0 of 1 and step 1 of 1, each with a retrace and a palette
  // write.
  EXPECT_EQ(EndTrace().size(), 4u);
  EXPECT_EQ(work, Ramp());
}

TEST_F(VgaTest, PaletteFileStatuses) {
  namespace fs = std::filesystem;
  const std::string dir = "/tmp/zarph-vga-" + std::to_string(getpid());
  fs::create_directories(dir);
  SetDataDirectory(dir);
  auto put = [&](const char* name, size_t bytes) {
    std::ofstream file(dir + "/" + name, std::ios::binary);
    // This is the pattern of Ramp, so the first 768 bytes of LONG can be compared with it. It
    // stops at 63, so a 99 in the buffer can't come from a file.
    for (size_t i = 0; i < bytes; ++i) file.put(char(i % 64));
  };
  put("LONG", 1000);
  put("SHORT", 767);
  Palette p;
  p.fill(99);
  EXPECT_EQ(LoadPaletteFile("MISSING", p, 256), IoFileNotFound);
  EXPECT_EQ(p[0], 99) << "nothing is read when the open fails";
  EXPECT_EQ(LoadPaletteFile("LONG", p, 256), 0);
  EXPECT_EQ(p, Ramp());
  p.fill(99);
  EXPECT_NE(LoadPaletteFile("SHORT", p, 256), 0);
  EXPECT_EQ(p[766], 766 % 64) << "what did arrive is in the buffer";
  EXPECT_EQ(p[767], 99);
  fs::remove_all(dir);
}
