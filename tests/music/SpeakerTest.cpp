// The speaker's square wave: its pitch, its even halves, and that it only ever adds.
#include "music/Speaker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Frames per second. Half a period lasts Rate / (2 * Hertz) frames: 24 at 1000 Hz, about 26.8 at
// 896 Hz and 240 at 100 Hz.
constexpr int Rate = 48000;

// Where the left channel changes sign, as frame numbers.
std::vector<size_t> Edges(const std::vector<int16_t>& stereo) {
  // Starts at the second frame, since the first has none before it, and steps by two samples to
  // stay on the left channel. Zero counts as low.
  std::vector<size_t> edges;
  for (size_t i = 2; i < stereo.size(); i += 2) {
    if ((stereo[i] > 0) != (stereo[i - 2] > 0)) edges.push_back(i / 2);
  }
  return edges;
}

}  // namespace

TEST(SpeakerTest, TheToneIsASquareWaveOfEqualHalvesAtItsPitch) {
  struct Case {
    uint16_t Hertz;
    size_t HalfPeriodFrames;
  };
  for (const Case c : {Case{1000, 24}, Case{896, 27}, Case{100, 240}}) {
    SCOPED_TRACE(c.Hertz);
    SquareWave wave;
    std::vector<int16_t> stereo(size_t(Rate) * 2, 0);  // one second
    wave.AddTo(stereo.data(), Rate, Rate, c.Hertz);
    const std::vector<size_t> edges = Edges(stereo);
    // An edge on the border of the buffer may not be seen: 1000 Hz has 2000 halves in the second
    // but only 1999 borders between them.
    EXPECT_NEAR(double(edges.size()), 2.0 * c.Hertz, 1.0) << "two edges a period, for a whole second";
    for (size_t i = 1; i < edges.size(); ++i) {
      // At 896 Hz a half is not a whole number of frames, so its length varies by one.
      ASSERT_NEAR(double(edges[i] - edges[i - 1]), double(c.HalfPeriodFrames), 1.0) << "edge " << i;
    }
    for (size_t i = 0; i < stereo.size(); i += 2) {
      ASSERT_EQ(stereo[i], stereo[i + 1]) << "both channels";
      // The buffer began at zero, so it holds the tone alone.
      ASSERT_EQ(std::abs(stereo[i]), SpeakerAmplitude);
    }
  }
}

TEST(SpeakerTest, ThePhaseCarriesOverFromOneBufferToTheNext) {
  SquareWave whole, pieces;
  std::vector<int16_t> one(2000 * 2, 0), two(2000 * 2, 0);
  whole.AddTo(one.data(), 2000, Rate, 440);
  // 137 does not divide 2000, so the last piece has 82 frames, and the cuts fall inside half
  // periods of about 54.5 frames. Restarting the phase at a cut would shift the edges.
  for (size_t at = 0; at < 2000; at += 137) pieces.AddTo(two.data() + at * 2, std::min<size_t>(137, 2000 - at), Rate, 440);
  EXPECT_EQ(one, two);
}

TEST(SpeakerTest, TheToneAddsToTheMusicAndSaturates) {
  SquareWave wave;
  std::vector<int16_t> stereo = {1000, -1000, 32000, -32000};
  SquareWave().AddTo(stereo.data(), 2, Rate, 0);
  EXPECT_EQ(stereo, (std::vector<int16_t>{1000, -1000, 32000, -32000})) << "off adds nothing";
  // The first half lasts 24 frames at this pitch, so the amplitude is added to all four samples.
  // 32000 would pass the 16-bit limit and stops at 32767 instead of wrapping.
  wave.AddTo(stereo.data(), 2, Rate, 1000);  // both frames in the high half
  EXPECT_EQ(stereo, (std::vector<int16_t>{int16_t(1000 + SpeakerAmplitude), int16_t(-1000 + SpeakerAmplitude), 32767,
                                          int16_t(-32000 + SpeakerAmplitude)}));
}
