// Modules written byte by byte, for what the composer never writes: more channels than four,
// and songs that play for hours. The layout is the one the composer writes (a title, 31
// sample headers, the order, a tag, the patterns, the samples), with the channel count in the
// tag: "M.K." for four, "6CHN" or "99CH" for more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One cell of the only pattern: a note (a period, 0 for none) of sample 1 or none, and an effect.
struct TrackerCell {
  int Row, Channel, Period, Sample, Effect, Param;
};

constexpr int TrackerC2 = 428;  // the period of C-2
constexpr int TrackerSetSpeed = 0xF, TrackerExtended = 0xE;
constexpr int TrackerPatternDelay = 0xE0;  // EEx: the row lasts x rows more

// `orders` plays of one pattern of 64 rows holding `cells`, and one looping sample.
inline std::string TrackerModule(int channels, int orders, const std::vector<TrackerCell>& cells) {
  constexpr size_t TitleBytes = 20, SampleNameBytes = 22, Samples = 31, OrderSlots = 128, Rows = 64;
  constexpr size_t SampleBytes = 2000;
  constexpr int SampleVolume = 32;  // half of full: a few channels together stay below clipping
  std::string out(TitleBytes, '\0');
  auto word = [&](size_t value) {
    out += char(value >> 8);
    out += char(value & 0xFF);
  };
  for (size_t s = 0; s < Samples; ++s) {
    out += std::string(SampleNameBytes, '\0');
    word(s == 0 ? SampleBytes / 2 : 0);  // the length in words
    out += '\0';                          // finetune
    out += char(s == 0 ? SampleVolume : 0);
    word(0);                                 // the loop's start
    word(s == 0 ? SampleBytes / 2 : 1);      // the loop's length: all of it
  }
  out += char(orders);
  out += char(127);  // the restart byte most trackers write: from the first order
  for (size_t o = 0; o < OrderSlots; ++o) out += '\0';
  out += channels == 4 ? "M.K." : channels < 10 ? std::to_string(channels) + "CHN" : std::to_string(channels) + "CH";
  std::string pattern(Rows * size_t(channels) * 4, '\0');
  for (const TrackerCell& c : cells) {
    char* cell = &pattern[(size_t(c.Row) * size_t(channels) + size_t(c.Channel)) * 4];
    cell[0] = char((c.Sample & 0xF0) | (c.Period >> 8));
    cell[1] = char(c.Period & 0xFF);
    cell[2] = char(((c.Sample & 0x0F) << 4) | c.Effect);
    cell[3] = char(c.Param);
  }
  out += pattern;
  for (size_t i = 0; i < SampleBytes; ++i) out += char(int8_t(i % 64 < 32 ? 60 : -60));  // a square wave
  return out;
}

// 4 KB that play 88 hours once through: 128 orders of one pattern at the slowest speed (31
// ticks a row) and tempo (32), every row lasting 16 rows.
inline std::string EndlessSong() {
  std::vector<TrackerCell> cells = {{0, 0, TrackerC2, 1, TrackerSetSpeed, 0x1F}, {0, 1, 0, 0, TrackerSetSpeed, 0x20}};
  for (int row = 0; row < 64; ++row) cells.push_back({row, 2, 0, 0, TrackerExtended, TrackerPatternDelay | 0xF});
  return TrackerModule(4, 128, cells);
}

// `channels` channels, of which the first and the last two play a note on the first row; one
// pattern at the starting speed, 7.68 s once through.
inline std::string WideSong(int channels) {
  std::vector<TrackerCell> cells;
  for (int c = 0; c < channels; ++c) {
    if (c == 0 || c >= channels - 2) cells.push_back({0, c, TrackerC2, 1, 0, 0});
  }
  return TrackerModule(channels, 1, cells);
}
