#include "music/Speaker.h"

#include <algorithm>
#include <limits>

void SquareWave::AddTo(int16_t* interleavedStereo, size_t frames, int rate, uint16_t hertz) {
  if (hertz == 0 || rate <= 0) return;
  // A period is `rate` steps of `hertz` each: whole numbers, so the pitch never drifts.
  phase_ %= rate;
  for (size_t i = 0; i < frames; ++i) {
    const int level = phase_ * 2 < rate ? SpeakerAmplitude : -SpeakerAmplitude;
    for (int channel = 0; channel < 2; ++channel) {
      int16_t& sample = interleavedStereo[i * 2 + size_t(channel)];
      sample = int16_t(std::clamp<int>(sample + level, std::numeric_limits<int16_t>::min(),
                                       std::numeric_limits<int16_t>::max()));
    }
    phase_ = (phase_ + hertz) % rate;
  }
}
