/*
 * Turns the machine's six-bit DAC levels into eight-bit RGB and, for a terminal without 24-bit
 * colour, finds the closest xterm palette entry. A text colour first passes through the attribute
 * palette to its DAC entry. The palette search takes the best cube entry and then lets the greys
 * compete with it, measuring both against the same index-to-RGB function.
 */
#include "hosts/terminal/TerminalColours.h"

#include <cstring>

#include "display/DacLevels.h"

namespace {

constexpr int CubeSide = 6;
// The first step is 95 and the others 40, so the nearest level has to be searched for; a plain
// division would miss it.
constexpr std::array<uint8_t, CubeSide> CubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int FirstGreyColour = FirstXtermCubeColour + CubeSide * CubeSide * CubeSide;  // 232
constexpr int GreySteps = 24;
constexpr int FirstGreyLevel = 8, GreyStep = 10;

int Squared(int value) { return value * value; }

int Distance(Rgb a, Rgb b) {
  return Squared(a.Red - b.Red) + Squared(a.Green - b.Green) + Squared(a.Blue - b.Blue);
}

// The cube is a product of one level per component, so its nearest colour is the nearest
// level of each component on its own.
int NearestCubeLevel(uint8_t value) {
  int best = 0;
  for (int i = 1; i < CubeSide; ++i) {
    // The strict comparison keeps the lower level on a tie: 115 lies 20 from both 95 and 135 and
    // gives level 1.
    if (Squared(CubeLevels[i] - value) < Squared(CubeLevels[best] - value)) best = i;
  }
  return best;
}

}  // namespace

ColourDepth ColourDepthOf(const char* colorTerm) {
  if (colorTerm != nullptr && (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0)) {
    return ColourDepth::TrueColour;
  }
  return ColourDepth::Xterm256;
}

Rgb RgbOf(const DacEntry& entry) {
  return {DacLevelTo8Bits(entry.Red), DacLevelTo8Bits(entry.Green), DacLevelTo8Bits(entry.Blue)};
}

Rgb TextColour(const std::array<DacEntry, DacEntries>& dac, uint8_t colour) {
  return RgbOf(dac[TextColourDacEntry[colour & 0x0F]]);
}

Rgb XtermColour(int index) {
  if (index >= FirstGreyColour) {
    const auto level = uint8_t(FirstGreyLevel + GreyStep * (index - FirstGreyColour));
    return {level, level, level};
  }
  const int cube = index - FirstXtermCubeColour;
  // Undoes 16 + 36r + 6g + b: index 110 leaves 94, which is levels 2, 3, 4, or (135, 175, 215).
  return {CubeLevels[cube / 36], CubeLevels[cube / 6 % 6], CubeLevels[cube % 6]};
}

uint8_t NearestXtermColour(Rgb colour) {
  const int cube = FirstXtermCubeColour + 36 * NearestCubeLevel(colour.Red) +
                   6 * NearestCubeLevel(colour.Green) + NearestCubeLevel(colour.Blue);
  int best = cube;
  int bestDistance = Distance(colour, XtermColour(cube));
  for (int grey = FirstGreyColour; grey < FirstGreyColour + GreySteps; ++grey) {
    const int distance = Distance(colour, XtermColour(grey));
    // A grey must be strictly closer to win. For (128, 128, 128) the cube offers 102 at distance
    // 147, and grey 244 matches exactly.
    if (distance < bestDistance) best = grey, bestDistance = distance;
  }
  return uint8_t(best);
}
