// The PC speaker's sound: timer channel 2 drives the speaker cone fully in or fully out, so
// the tone is a square wave of equal halves at the programmed frequency. It is made at the
// output device's own rate, so its edges stay sharp.
#pragma once

#include <cstddef>
#include <cstdint>

// Well below full scale: the speaker sounds beside the music, not over it.
constexpr int16_t SpeakerAmplitude = 6000;

class SquareWave {
 public:
  // Adds `frames` frames of the tone at `hertz` (0: nothing) to 16-bit interleaved stereo at
  // `rate` Hz, saturating. The wave's phase carries on from one call to the next.
  void AddTo(int16_t* interleavedStereo, size_t frames, int rate, uint16_t hertz);

 private:
  int64_t phase_ = 0;  // position in the period, in units of 1 / (rate × hertz) seconds
};
