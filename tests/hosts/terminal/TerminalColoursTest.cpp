// The machine's colours in the terminal: the DAC through the attribute palette, at 24 bits
// or as the nearest of xterm's 256 colours.
#include <gtest/gtest.h>

#include "hosts/terminal/TerminalColours.h"

namespace {

// The root is left out because it would not change which of two distances is smaller.
int Distance(Rgb a, Rgb b) {
  auto squared = [](int d) { return d * d; };
  return squared(a.Red - b.Red) + squared(a.Green - b.Green) + squared(a.Blue - b.Blue);
}

// The slow reference for NearestXtermColour. It starts after the first sixteen entries, whose
// colours terminals let users change, and the strict comparison keeps the lower index on a tie.
int BruteForceNearest(Rgb colour) {
  int best = FirstXtermCubeColour;
  for (int i = FirstXtermCubeColour + 1; i < XtermColours; ++i) {
    if (Distance(colour, XtermColour(i)) < Distance(colour, XtermColour(best))) best = i;
  }
  return best;
}

std::string Hex(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x%02x%02x", c.Red, c.Green, c.Blue);
  return text;
}

}  // namespace

TEST(TerminalColours, TheDepthIsTrueColourOnlyWhenAnnounced) {
  const struct {
    const char* ColorTerm;
    ColourDepth Depth;
  } cases[] = {{nullptr, ColourDepth::Xterm256}, {"", ColourDepth::Xterm256},     {"truecolor", ColourDepth::TrueColour},
               {"24bit", ColourDepth::TrueColour}, {"yes", ColourDepth::Xterm256}, {"truecolour", ColourDepth::Xterm256}};
  for (const auto& c : cases) EXPECT_EQ(ColourDepthOf(c.ColorTerm), c.Depth) << (c.ColorTerm ? c.ColorTerm : "unset");
}

// Colour 6 is the odd one out: brown, aa5500, where the pattern of the others would give aaaa00.
TEST(TerminalColours, TheSixteenTextColoursAreTheEgaColoursOfTheTextModeDac) {
  const char* const ega[16] = {"000000", "0000aa", "00aa00", "00aaaa", "aa0000", "aa00aa", "aa5500", "aaaaaa",
                               "555555", "5555ff", "55ff55", "55ffff", "ff5555", "ff55ff", "ffff55", "ffffff"};
  const auto dac = TextModeDac();
  for (int c = 0; c < 16; ++c) EXPECT_EQ(Hex(TextColour(dac, uint8_t(c))), ega[c]) << "colour " << c;
}

TEST(TerminalColours, TextColoursFollowTheirDacEntriesSoFadesShow) {
  for (int c = 0; c < 16; ++c) {
    // All other entries stay black, so a lookup through the wrong entry cannot pass, and three
    // different levels show up swapped channels. Clearing the entry again must turn the colour
    // black, as a fade does.
    std::array<DacEntry, DacEntries> dac{};
    dac[TextColourDacEntry[size_t(c)]] = {63, 32, 1};
    EXPECT_EQ(TextColour(dac, uint8_t(c)), RgbOf({63, 32, 1})) << "colour " << c;
    dac[TextColourDacEntry[size_t(c)]] = {};
    EXPECT_EQ(TextColour(dac, uint8_t(c)), Rgb{}) << "colour " << c << " faded out";
  }
}

TEST(TerminalColours, DacLevelsSpanTheWholeEightBitRange) {
  EXPECT_EQ(RgbOf({0, 0, 0}), (Rgb{0, 0, 0}));
  EXPECT_EQ(RgbOf({63, 63, 63}), (Rgb{255, 255, 255}));
  // Each level must be strictly brighter than the one before, so no two steps of a fade look the
  // same.
  for (uint8_t level = 1; level < 64; ++level) {
    EXPECT_GT(RgbOf({level, 0, 0}).Red, RgbOf({uint8_t(level - 1), 0, 0}).Red) << "level " << int(level);
  }
}

// Cube entries are 16 + 36r + 6g + b: 67 is 16 + 36 + 12 + 3, so steps 1, 2, 3, or 5f, 87, af.
// Greys start at 8 and rise by 10: 244 is 8 + 12 * 10 = 128.
TEST(TerminalColours, XtermPaletteEntries) {
  const struct {
    int Index;
    const char* Colour;
  } cases[] = {{16, "000000"}, {21, "0000ff"}, {46, "00ff00"},  {196, "ff0000"}, {231, "ffffff"},
               {67, "5f87af"}, {232, "080808"}, {244, "808080"}, {255, "eeeeee"}};
  for (const auto& c : cases) EXPECT_EQ(Hex(XtermColour(c.Index)), c.Colour) << "entry " << c.Index;
}

TEST(TerminalColours, TheNearestXtermColourOfEveryDacColourIsTheBruteForceOne) {
  for (uint8_t r = 0; r < 64; ++r) {
    for (uint8_t g = 0; g < 64; ++g) {
      for (uint8_t b = 0; b < 64; ++b) {
        const Rgb colour = RgbOf({r, g, b});
        const int nearest = NearestXtermColour(colour);
        if (nearest != BruteForceNearest(colour)) {
          // FAIL leaves the test, so only the first of the 262144 colours that differs is
          // reported.
          FAIL() << "DAC " << int(r) << "," << int(g) << "," << int(b) << ": " << nearest << " instead of "
                 << BruteForceNearest(colour);
        }
      }
    }
  }
}

TEST(TerminalColours, GreysBetweenCubeLevelsTakeTheGreyRamp) {
  for (int level = 0; level < 256; ++level) {
    const Rgb grey{uint8_t(level), uint8_t(level), uint8_t(level)};
    EXPECT_EQ(NearestXtermColour(grey), BruteForceNearest(grey)) << "grey " << level;
  }
  // 128 is exactly a ramp grey. The ramp runs only from 8 to 238, so pure black and white come
  // from the cube's corners.
  EXPECT_EQ(NearestXtermColour({128, 128, 128}), 244);
  EXPECT_EQ(NearestXtermColour({0, 0, 0}), 16);
  EXPECT_EQ(NearestXtermColour({255, 255, 255}), 231);
}
