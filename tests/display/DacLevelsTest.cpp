// The one widening of six-bit DAC levels to eight bits, and its inverse, over their whole
// domains.
#include "display/DacLevels.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(DacLevels, EveryLevelWidensInProportionToFullScale) {
  for (int level = 0; level <= MaxDacLevel; ++level) {
    EXPECT_EQ(DacLevelTo8Bits(uint8_t(level)), level * 255 / 63) << level;
  }
  struct Case {
    uint8_t Level, Eight;
  };
  for (Case c : {Case{0, 0}, {21, 85}, {42, 170}, {63, 255}}) {
    EXPECT_EQ(DacLevelTo8Bits(c.Level), c.Eight) << int(c.Level) << ": the EGA levels are exact";
  }
}

TEST(DacLevels, NarrowingUndoesTheWideningOfEveryLevel) {
  for (int level = 0; level <= MaxDacLevel; ++level) {
    EXPECT_EQ(EightBitsToDacLevel(DacLevelTo8Bits(uint8_t(level))), level) << level;
  }
}

// Any eight-bit colour, not only a widened one, goes to the level that shows nearest to it;
// of two equally near ones, to the lower.
TEST(DacLevels, NarrowingTakesEveryEightBitValueToTheNearestLevel) {
  for (int value = 0; value <= 255; ++value) {
    int nearest = 0;
    for (int level = 1; level <= MaxDacLevel; ++level) {
      if (std::abs(DacLevelTo8Bits(uint8_t(level)) - value) < std::abs(DacLevelTo8Bits(uint8_t(nearest)) - value)) {
        nearest = level;
      }
    }
    EXPECT_EQ(EightBitsToDacLevel(uint8_t(value)), nearest) << value;
  }
}

// Pictures written before the widening was shared replicated the top bits into the bottom two;
// their palettes still narrow to the levels they were made from, so building from them keeps
// the pictures' own indexes.
TEST(DacLevels, BitReplicatedLevelsNarrowBackToThemselves) {
  for (int level = 0; level <= MaxDacLevel; ++level) {
    EXPECT_EQ(EightBitsToDacLevel(uint8_t(level << 2 | level >> 4)), level) << level;
  }
}
