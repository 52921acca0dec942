// The composer's instruments as 8-bit samples: layers of waves or noise under envelopes,
// mixed, filtered and scaled to the full 8 bits, with a loop where a sound holds on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "issuelib/Score.h"

constexpr size_t MaxSampleBytes = 0xFFFF * 2;  // lengths and loops are counted in 16-bit words
constexpr size_t LeadIn = 2;  // players repeat a one-shot sample's first word after it ends

struct SampleData {
  std::vector<int8_t> Bytes;
  size_t LoopStart = 0, LoopLength = 0;  // in bytes; no loop when the length is 0
};

// Throws ScoreError naming the instrument's line when it makes no sound or too much.
SampleData Synthesize(const Score::Instrument& instrument, uint32_t seed);
