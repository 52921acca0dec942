/*
 * Drives the simulated PC as a program would, through ports and interrupts, and checks what
 * arrives in the machine's state and memory. The palette tests write an index and then colour
 * bytes in threes, while the mode, cursor and block tests load registers and call the video
 * interrupt. The retrace and keyboard tests depend on a simulated clock that delays, waiting reads
 * and repeated polls move forward, so times can be compared to the exact nanosecond. Key scripts
 * passed to Start supply the keyboard input.
 */
#include <cstring>

#include "pc/Platform.h"

#include "support/MachineFixture.h"

using BiosTest = MachineTest;

namespace {

// The order matters: the index selects the entry, then the data port takes red, green and blue in
// turn.
void WriteEntry(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  PortOut(DacWriteIndexPort, index);
  PortOut(DacDataPort, r);
  PortOut(DacDataPort, g);
  PortOut(DacDataPort, b);
}

// Assigning the 8-bit mode leaves the high byte of AX zero, which selects function 00h, set video
// mode.
void SetMode(uint8_t mode) {
  Registers r;
  r.AX = mode;
  CallInterrupt(VideoInterrupt, r);
}

}  // namespace

TEST_F(BiosTest, DacDataWritesAutoIncrementAndKeepSixBits) {
  PortOut(DacWriteIndexPort, 254);
  // Nine bytes fill entries 254, 255 and 0. The last three keep only their low six bits: 0xFF
  // becomes 0x3F, 0x40 becomes 0 and 0x3F stays.
  for (uint8_t v : {1, 2, 3, 4, 5, 6, 0xFF, 0x40, 0x3F}) PortOut(DacDataPort, v);
  const auto& dac = Machine().Dac;
  EXPECT_EQ(dac[254].Red, 1);
  EXPECT_EQ(dac[255].Blue, 6);
  EXPECT_EQ(dac[0].Red, 0x3F) << "the index wraps after 255 and values keep their low six bits";
  EXPECT_EQ(dac[0].Green, 0x00);
  EXPECT_EQ(dac[0].Blue, 0x3F);
}

TEST_F(BiosTest, DacEntryChangesOnlyWhenItsThirdByteArrives) {
  WriteEntry(9, 10, 20, 30);
  PortOut(DacWriteIndexPort, 9);
  PortOut(DacDataPort, 1);
  PortOut(DacDataPort, 2);
  EXPECT_EQ(Machine().Dac[9].Red, 10);
  // Writing the index drops the two bytes still waiting. Without that, the 7 would complete the
  // old entry as its blue and would not become the new red.
  PortOut(DacWriteIndexPort, 9);  // a new index starts a fresh entry
  PortOut(DacDataPort, 7);
  PortOut(DacDataPort, 8);
  PortOut(DacDataPort, 9);
  EXPECT_EQ(Machine().Dac[9].Red, 7);
  EXPECT_EQ(Machine().Dac[9].Blue, 9);
}

TEST_F(BiosTest, DacReadsBackFromTheReadIndexInOrder) {
  WriteEntry(40, 11, 22, 33);
  WriteEntry(41, 44, 55, 63);
  PortOut(DacReadIndexPort, 40);
  uint8_t got[6];
  // Six reads cover two entries with the index set once, so it must step on after each third byte.
  for (uint8_t& v : got) v = PortIn(DacDataPort);
  const uint8_t want[6] = {11, 22, 33, 44, 55, 63};
  EXPECT_EQ(0, std::memcmp(got, want, 6));
}

TEST_F(BiosTest, RetraceBitIsSetAtTheEndOfEachFrame) {
  struct Case {
    int64_t Ns;
    bool Set;
  };
  // The bit is set in the last RetraceNs of a frame, from the first nanosecond of that stretch up
  // to but not including the start of the next frame. The last case shows that the pattern
  // repeats.
  for (Case c : {Case{0, false}, {FrameNs - RetraceNs - 1, false}, {FrameNs - RetraceNs, true},
                 {FrameNs - 1, true}, {FrameNs, false}, {100 * FrameNs - 1, true}}) {
    EXPECT_EQ(RetraceAt(c.Ns), c.Set) << c.Ns;
  }
  EXPECT_EQ(NextRetraceChange(0), FrameNs - RetraceNs);
  // The answer is always later than the time asked about, even when that time is itself a change.
  EXPECT_EQ(NextRetraceChange(FrameNs - RetraceNs), FrameNs);
  EXPECT_EQ(NextRetraceChange(FrameNs - 1), FrameNs);
}

TEST_F(BiosTest, PollingTheStatusPortWaitsForTheRetraceFramesApart) {
  // The usual wait: let a retrace under way pass, then wait for the next to begin.
  auto waitForRetrace = [] {
    // Without this first loop, a second call would return at once, because the retrace just found
    // is still under way. Both loops end only because reading the port lets simulated time pass.
    while (PortIn(InputStatusPort) & RetraceBit) {
    }
    while (!(PortIn(InputStatusPort) & RetraceBit)) {
    }
    return NowNs();
  };
  DelayMs(5);
  const int64_t first = waitForRetrace();
  EXPECT_EQ(first, FrameNs - RetraceNs);
  for (int frame = 1; frame <= 100; ++frame) {
    // Measured from the first retrace and not from the previous one, so even a small drift would
    // add up and fail.
    EXPECT_EQ(waitForRetrace(), first + frame * FrameNs);
  }
}

TEST_F(BiosTest, ModeSetClearsItsMemoryReloadsItsDacAndSetsTheModeByte) {
  // Fills the whole 64 KB segment, and the next line makes entry 0 white, so that clearing and
  // reloading leave a visible difference.
  std::memset(MemBlock(GraphicsSegment, 0, 0x10000), 0x55, 0x10000);
  WriteEntry(0, 63, 63, 63);
  SetMode(GraphicsMode320x200);
  EXPECT_EQ(Machine().Mode, GraphicsMode320x200);
  EXPECT_EQ(Mem(BiosDataSegment, BiosVideoModeOffset), GraphicsMode320x200);
  EXPECT_EQ(Mem(GraphicsSegment, 0), 0);
  EXPECT_EQ(Mem(GraphicsSegment, 0xFFFF), 0);
  EXPECT_EQ(Machine().Dac[0].Red, 0);
  EXPECT_EQ(Machine().Dac[31].Red, 63) << "the grey ramp ends in white";

  Mem(TextSegment, 0) = 'X';
  // Text memory alternates character and attribute, so offset 1 is the attribute of the first
  // cell. The mode set must bring back 0x07, light grey on black.
  Mem(TextSegment, 1) = 0x4E;
  SetMode(TextMode80x25);
  EXPECT_EQ(Mem(BiosDataSegment, BiosVideoModeOffset), TextMode80x25);
  EXPECT_EQ(Mem(TextSegment, 0), ' ');
  EXPECT_EQ(Mem(TextSegment, 1), 0x07);
  const auto& dac = Machine().Dac;
  EXPECT_EQ((std::array{dac[1].Red, dac[1].Green, dac[1].Blue}), (std::array<uint8_t, 3>{0, 0, 42}));
  EXPECT_EQ((std::array{dac[20].Red, dac[20].Green, dac[20].Blue}), (std::array<uint8_t, 3>{42, 21, 0}))
      << "entry 20 is the brown of text colour 6";
  EXPECT_EQ((std::array{dac[63].Red, dac[63].Green, dac[63].Blue}), (std::array<uint8_t, 3>{63, 63, 63}));
}

TEST_F(BiosTest, TextModeDacGivesEveryTextColourItsStandardLevels) {
  // The sixteen colours as the text screen shows them through the attribute palette.
  const uint8_t want[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                               {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                               {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                               {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  const auto dac = TextModeDac();
  for (int c = 0; c < 16; ++c) {
    // A text colour is not itself a DAC index but goes through the table first: colour 6 leads to
    // entry 20, which holds 42, 21, 0.
    const DacEntry e = dac[TextColourDacEntry[c]];
    EXPECT_EQ((std::array{e.Red, e.Green, e.Blue}), (std::array{want[c][0], want[c][1], want[c][2]})) << c;
  }
}

TEST_F(BiosTest, CursorShapeIsSetByFunction01hAndResetByAModeSet) {
  for (uint16_t shape : {0x2020, 0x2000, 0x0607, 0x0207, 0x0A0B, 0x020B}) {
    Registers r;
    r.AX = 0x0100;
    r.CX = shape;
    CallInterrupt(VideoInterrupt, r);
    EXPECT_EQ(Machine().CursorShape, shape);
    // Bit 13, which is bit 5 of CH, hides the cursor: 0x2020 and 0x2000 are hidden and the other
    // four shapes are visible.
    EXPECT_EQ(CursorVisible(shape), (shape & 0x2000) == 0) << std::hex << shape;
  }
  SetMode(TextMode80x25);
  EXPECT_EQ(Machine().CursorShape, DefaultCursorShape);
}

TEST_F(BiosTest, SetDacBlockReadsTheTableAtEsDx) {
  static const uint8_t table[6] = {1, 2, 3, 0x7F, 5, 6};
  const FarPointer at = ProgramData(table, sizeof table);
  Registers r;
  r.AX = 0x1012;
  r.BX = 100;
  // CX counts entries of three bytes, so 2 covers the six-byte table and fills entries 100 and
  // 101. The 0x7F is cut to six bits, as it is at the port.
  r.CX = 2;
  r.ES = at.Segment;
  r.DX = at.Offset;
  CallInterrupt(VideoInterrupt, r);
  EXPECT_EQ(Machine().Dac[100].Blue, 3);
  EXPECT_EQ(Machine().Dac[101].Red, 0x3F);
  EXPECT_EQ(Machine().Dac[101].Blue, 6);
}

TEST_F(BiosTest, EquipmentWordReportsAColourAdapter) {
  Registers r;
  CallInterrupt(EquipmentInterrupt, r);
  // Bits 4 and 5 hold the initial video mode, and the value 0x20 there means 80x25 colour.
  EXPECT_EQ(r.AX & 0x30, 0x20);
}

// An extended key takes two reads, and the zero tells the program that a scan code follows: 0x48
// for Up, 0x86 for F12.
TEST_F(BiosTest, ExtendedKeysComeAsZeroThenTheScanCode) {
  Start("a <Up> <F12>");
  EXPECT_EQ(ReadKeyChar(), 'a');
  EXPECT_EQ(NowNs(), 1000 * NsPerMs) << "reading waits for the key's time";
  EXPECT_EQ(ReadKeyChar(), 0);
  EXPECT_TRUE(KeyAvailable()) << "the scan code still waits";
  EXPECT_EQ(ReadKeyChar(), 0x48);
  EXPECT_EQ(ReadKeyChar(), 0);
  EXPECT_EQ(ReadKeyChar(), 0x86);
}

TEST_F(BiosTest, KeyPollsLetTimePassOnlyWhenTheProgramSpinsOnThem) {
  Start("+500 x");
  EXPECT_FALSE(KeyAvailable());
  DelayMs(100);
  EXPECT_FALSE(KeyAvailable());
  EXPECT_EQ(NowNs(), 100 * NsPerMs) << "a poll after a delay answers at once";
  // Polling over and over moves the clock, otherwise this loop would never end. It stops at
  // exactly 500 ms, so the polls do not step past the key's arrival.
  while (!KeyAvailable()) {
  }
  EXPECT_EQ(NowNs(), 500 * NsPerMs);
}

TEST_F(BiosTest, TheKeyboardBufferHoldsFifteenKeysAndDropsTheRest) {
  Start("abcdefghijklmnopq");  // 17 keys, one a second
  // By 20 seconds all 17 keys have come while nothing was read. The oldest 15 stay and the last
  // two, p and q, are lost.
  DelayMs(20000);
  std::string got;
  while (KeyAvailable()) got += char(ReadKeyChar());
  EXPECT_EQ(got, "abcdefghijklmno");
}
