#include <gtest/gtest.h>

#include <string>

#include "pc/ShortString.h"

// Deleting a stretch is deleting at the same place that many times, at every place of a
// string, with stretches that reach its end, go past it or are empty.
TEST(ShortString, DeletingAStretchIsDeletingOneAtATimeThatOften) {
  struct Case {
    int Position, Count;
    const char* Left;
  };
  for (const Case c : {Case{1, 1, "bcdefgh"}, {3, 2, "abefgh"}, {7, 5, "abcdef"}, {1, 8, ""}, {8, 1, "abcdefg"},
                       {9, 1, "abcdefgh"}, {0, 3, "abcdefgh"}, {4, 0, "abcdefgh"}}) {
    ShortString<10> text("abcdefgh");
    text.Delete(c.Position, c.Count);
    EXPECT_EQ(text.View(), c.Left) << c.Position << ", " << c.Count;
  }
  const std::string text = "abcdefgh";
  for (int position = 0; position <= int(text.size()) + 1; ++position) {
    for (int count = -1; count <= int(text.size()) + 2; ++count) {
      ShortString<10> once(text), oneByOne(text);
      once.Delete(position, count);
      for (int i = 0; i < count; ++i) oneByOne.Delete(position);
      EXPECT_EQ(std::string(once.View()), std::string(oneByOne.View())) << position << ", " << count;
    }
  }
}

TEST(ShortString, TruncateKeepsAtMostTheLengthAndNothingBelowZero) {
  struct Case {
    int Length;
    const char* Kept;
  };
  for (const Case c : {Case{-3, ""}, {0, ""}, {2, "ab"}, {4, "abcd"}, {9, "abcd"}}) {
    ShortString<10> text("abcd");
    text.Truncate(c.Length);
    EXPECT_EQ(text.View(), c.Kept) << c.Length;
  }
}
