// The software window's scaling: which source lines each window line reads, and so which
// window lines a change of some source lines must draw again.
#include "hosts/window/SharpScale.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SharpScaleTest, AWholeMultipleReadsEachSourcePixelUnfiltered) {
  const std::vector<ScaleTap> taps = SharpTaps(320, 960);
  for (int d = 0; d < 960; ++d) {
    EXPECT_EQ(taps[size_t(d)].First, d / 3) << d;
    EXPECT_EQ(taps[size_t(d)].Weight, 0) << d;
  }
}

TEST(SharpScaleTest, TheSameSizeIsACopy) {
  const std::vector<ScaleTap> taps = SharpTaps(720, 720);
  for (int d = 0; d < 720; ++d) {
    EXPECT_EQ(taps[size_t(d)].First, d);
    EXPECT_EQ(taps[size_t(d)].Weight, 0);
  }
}

TEST(SharpScaleTest, BetweenMultiplesOnlyTheLinesAtASourceEdgeAreBlended) {
  // 400 text lines on 540: enlarged twice to 800, then 800 on 540.
  const std::vector<ScaleTap> taps = SharpTaps(400, 540);
  int blended = 0;
  for (const ScaleTap& tap : taps) {
    EXPECT_LE(tap.First, tap.Second);
    EXPECT_LE(tap.Second - tap.First, 1);
    EXPECT_LT(tap.Second, 400);
    if (tap.Weight != 0) ++blended;
  }
  EXPECT_GT(blended, 0);
  EXPECT_LT(blended, 540);
  EXPECT_EQ(taps.front().First, 0);
  EXPECT_EQ(taps.back().Second, 399);
}

struct Change {
  int Source, Destination;
  int First, Count;
  LineSpan Expected;
};

TEST(SharpScaleTest, AChangeOfSourceLinesDrawsTheWindowLinesThatReadThem) {
  const Change changes[] = {
      {400, 400, 0, 16, {0, 16}},        // the same size: the same lines
      {400, 400, 384, 16, {384, 400}},   // the last row of cells
      {200, 600, 10, 1, {30, 33}},       // a whole multiple: three window lines a source line
      {400, 800, 16, 16, {32, 64}},      // a cursor's row at twice the size
      {400, 540, 0, 16, {0, 22}},        // the first row of cells, 1.35 times, with its blended edge
      {400, 540, 192, 16, {259, 281}},   // a row in the middle reaches both its blended edges
      {400, 540, 384, 16, {518, 540}},   // the last row ends at the window's edge
      {400, 540, 0, 400, {0, 540}},      // everything
      {400, 540, 100, 0, {0, 0}},        // nothing
  };
  for (const Change& change : changes) {
    const LineSpan span = DestinationLines(SharpTaps(change.Source, change.Destination), change.First,
                                           change.First + change.Count);
    EXPECT_EQ(span.First, change.Expected.First) << change.Source << " on " << change.Destination << ", from " << change.First;
    EXPECT_EQ(span.End, change.Expected.End) << change.Source << " on " << change.Destination << ", from " << change.First;
  }
}

TEST(SharpScaleTest, ABlendedLineMixesItsTwoSourceLines) {
  const std::vector<uint32_t> source = {0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu};  // 2 wide, 2 high
  const std::vector<ScaleTap> across = SharpTaps(2, 2), down = SharpTaps(2, 3);
  std::vector<uint32_t> out(6, 0);
  ScaleLines(source.data(), 2, across, down, {0, 3}, out.data(), 2 * int(sizeof(uint32_t)));
  EXPECT_EQ(out[0], 0xFF000000u);
  EXPECT_EQ(out[4], 0xFFFFFFFFu);
  EXPECT_NE(out[2], 0xFF000000u);
  EXPECT_NE(out[2], 0xFFFFFFFFu);
  EXPECT_EQ(out[2] | 0xFF000000u, out[2]);
}
