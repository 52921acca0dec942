/*
 * Pins the format of FormatScreenDump for a text and a graphics screen, and Fnv1a64 to known
 * digests. Both dump tests put the fixture's machine in a known state, split the dump with Lines
 * and look lines up by fixed index, so a line added to the dump shifts every index after it.
 */
#include "display/ScreenDump.h"

#include <sstream>
#include <vector>

#include "support/MachineFixture.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

using ScreenDumpTest = MachineTest;

TEST_F(ScreenDumpTest, TextModeDumpGivesStateTextAndAttributes) {
  DelayMs(1234);
  SetWindow(4, 6, 76, 24);
  MoveCursor(3, 2);
  TextAttribute = 0x1E;
  // The explicit length keeps the final zero byte, which a plain C string would lose.
  WriteText(std::string("\x01\xc4\xff\x00", 4));
  const auto lines = Lines(FormatScreenDump());
  ASSERT_EQ(lines.size(), 5u + 1 + 25 + 1 + 25 + 1);
  EXPECT_EQ(lines[0], "time 1234");
  EXPECT_EQ(lines[1], "mode 03");
  EXPECT_EQ(lines[2], "window 4 6 76 24");
  // Column 3, row 2 of a window starting at 4, 6 is screen column 6, row 7; four characters then
  // move the cursor to column 10.
  EXPECT_EQ(lines[3], "cursor 10 7 0607");
  EXPECT_EQ(lines[4], "attribute 1e");
  EXPECT_EQ(lines[5].substr(0, 32), "dac 000000 00002a 002a00 002a2a ");
  EXPECT_EQ(lines[5].size(), 3 + 64 * 7u) << "64 entries in a text mode";
  EXPECT_EQ(lines[6], "text");
  EXPECT_EQ(lines[7 + 6], std::string(5, ' ') + "☺─\u00a0 " + std::string(71, ' '));
  EXPECT_EQ(lines[32], "attributes");
  EXPECT_EQ(lines[33 + 6].substr(0, 28), "07070707071e1e1e1e0707070707");
  EXPECT_EQ(lines[33 + 6].size(), 160u);
}

TEST_F(ScreenDumpTest, GraphicsModeDumpGivesAllDacEntriesAndAPixelDigest) {
  Registers r;
  r.AX = GraphicsMode320x200;
  CallInterrupt(VideoInterrupt, r);
  const auto blank = Lines(FormatScreenDump());
  ASSERT_EQ(blank.size(), 7u);
  EXPECT_EQ(blank[1], "mode 13");
  EXPECT_EQ(blank[5].size(), 3 + 256 * 7u);
  EXPECT_EQ(blank[6].substr(0, 7), "pixels ");
  EXPECT_EQ(blank[6].size(), 7 + 16u);

  Mem(GraphicsSegment, 64000) = 9;  // past the shown picture: no change
  EXPECT_EQ(Lines(FormatScreenDump())[6], blank[6]);
  // The picture is 320 * 200 = 64000 bytes, so this is its last pixel.
  Mem(GraphicsSegment, 63999) = 9;
  EXPECT_NE(Lines(FormatScreenDump())[6], blank[6]);
}

TEST(Fnv1a, KnownDigests) {
  const std::string a = "a";
  // With no bytes to mix in, the digest is FNV's starting value.
  EXPECT_EQ(Fnv1a64({}), 0xcbf29ce484222325ULL);
  EXPECT_EQ(Fnv1a64({reinterpret_cast<const uint8_t*>(a.data()), 1}), 0xaf63dc4c8601ec8cULL);
}
