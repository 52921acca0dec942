/*
 * Renders an instrument as signed 8-bit samples, working in doubles until the last step so that
 * loud sums do not clip. Synthesize takes the length from the envelopes and adds a loop when a
 * layer sustains; AddLayer then sums each layer into one buffer, Filter reshapes it in place, and
 * the peak sets the scale. Noise depends only on the seed, so the same instrument and seed give
 * the same bytes.
 */
#include "issuelib/Synthesis.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace {

using Wave = Score::Wave;
using Layer = Score::Layer;
using Instrument = Score::Instrument;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }
[[noreturn]] void Fail(int line, const std::string& what) { throw ScoreError{line, what}; }

// Each stage subtracts its own length before the next is tested, and a stage of zero length is
// passed over before its division. With Sustain 0.2, halfway through the decay gives 0.2 + 0.8 *
// 0.25 = 0.4.
double Envelope(const Layer& layer, double ms) {
  if (ms < layer.AttackMs) return ms / layer.AttackMs;
  ms -= layer.AttackMs;
  if (ms < layer.HoldMs) return 1.0;
  ms -= layer.HoldMs;
  if (ms >= layer.DecayMs) return layer.Sustain;
  const double left = 1.0 - ms / layer.DecayMs;  // falls fast, then eases out like a struck sound
  return layer.Sustain + (1.0 - layer.Sustain) * left * left;
}

// Expects a phase from 0 up to but not including 1. Noise has no shape here; AddLayer supplies its
// values.
double WaveValue(Wave shape, double phase, double duty) {
  switch (shape) {
    case Wave::Saw: return 1.0 - 2.0 * phase;
    case Wave::Square: return phase < duty ? 1.0 : -1.0;
    case Wave::Triangle: return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
    case Wave::Sine: return std::sin(2.0 * std::numbers::pi * phase);
    case Wave::Noise: break;
  }
  return 0.0;
}

void AddLayer(const Layer& layer, double rate, uint32_t seed, std::vector<double>& mix) {
  // The xorshift generator below would stay at zero for ever, so the lowest bit is set.
  uint32_t noise = seed | 1;
  double phase = 0.0, held = 0.0;
  const size_t cycle = layer.Cycle();
  for (size_t i = 0; i < mix.size(); ++i) {
    const double ms = double(i) * 1000.0 / rate;
    double value = 0.0;
    if (layer.Tonal()) {
      value = WaveValue(layer.Shape, double(i % cycle) / double(cycle), layer.Duty);  // whole cycles loop cleanly
    } else {
      // Plain noise takes a new value every sample; a sweep glides evenly in pitch.
      const double swept = layer.SweepMs > 0 ? std::min(ms / layer.SweepMs, 1.0) : 0.0;
      // Equal times give equal ratios: from 400 to 100 Hz, the halfway point is 200 Hz.
      const double sweep = swept > 0 ? std::pow(layer.EndHz / layer.StartHz, swept) : 1.0;
      // Without a start frequency the phase moves a whole cycle per sample, so noise is renewed
      // each time.
      phase += layer.StartHz > 0 ? layer.StartHz * sweep / rate : 1.0;
      const bool wrapped = phase >= 1.0 || i == 0;
      // floor also copes with a step of more than one cycle.
      phase -= std::floor(phase);
      if (layer.Shape == Wave::Noise && wrapped) {
        noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
        held = double(noise) / double(UINT32_MAX) * 2.0 - 1.0;
      }
      value = layer.Shape == Wave::Noise ? held : WaveValue(layer.Shape, phase, layer.Duty);
    }
    mix[i] += layer.Level * Envelope(layer, ms) * value;
  }
}

// Two one-pole stages: gentle enough to keep the waves' character, steep enough to matter.
void Filter(std::vector<double>& mix, double cutoffHz, double rate, bool highpass) {
  // The share of the gap closed per sample: a 1000 Hz cutoff at 16000 Hz gives about 0.325.
  const double step = 1.0 - std::exp(-2.0 * std::numbers::pi * cutoffHz / rate);
  for (int stage = 0; stage < 2; ++stage) {
    double low = 0.0;
    for (double& x : mix) {
      low += step * (x - low);
      x = highpass ? x - low : low;
    }
  }
}

}  // namespace

SampleData Synthesize(const Instrument& instrument, uint32_t seed) {
  const double rate = instrument.Rate();
  size_t soundEnd = 0, cycle = 0;
  for (const Layer& layer : instrument.Layers) {
    const double ms = layer.AttackMs + layer.HoldMs + layer.DecayMs;
    soundEnd = std::max(soundEnd, size_t(std::ceil(ms * rate / 1000.0)));
    // The longest cycle is a multiple of each shorter one, so one loop fits them all.
    if (layer.Sustain > 0) cycle = std::max(cycle, layer.Cycle());  // cycles are powers of two
  }
  SampleData sample;
  if (cycle > 0) {
    // The loop starts once every layer that dies away has died and the filters have settled.
    const double lowest = std::min(instrument.LowpassHz > 0 ? instrument.LowpassHz : rate,
                                   instrument.HighpassHz > 0 ? instrument.HighpassHz : rate);
    // Eight time constants of the lowest cutoff: 100 Hz at 16000 Hz gives 204 samples. Without a
    // filter `lowest` equals the rate and nothing is added.
    const size_t settle = lowest < rate ? size_t(std::ceil(8.0 * rate / (2.0 * std::numbers::pi * lowest))) : 0;
    // Rounded up to a whole cycle: 1600 + 204 with a cycle of 64 gives 1856.
    sample.LoopStart = (soundEnd + settle + cycle - 1) / cycle * cycle;
    sample.LoopLength = cycle;
  }
  std::vector<double> mix(cycle > 0 ? sample.LoopStart + cycle : soundEnd, 0.0);
  for (size_t i = 0; i < instrument.Layers.size(); ++i) {
    AddLayer(instrument.Layers[i], rate, seed + uint32_t(i) * 7919u, mix);
  }
  if (instrument.HighpassHz > 0) Filter(mix, instrument.HighpassHz, rate, true);
  if (instrument.LowpassHz > 0) Filter(mix, instrument.LowpassHz, rate, false);
  double peak = 0.0;
  for (double x : mix) peak = std::max(peak, std::abs(x));
  // Also keeps the scaling below from dividing by zero.
  if (peak <= 0.0) Fail(instrument.Line, "instrument " + Quoted(instrument.Name) + " makes no sound");
  // Every instrument uses the full 8 bits; its volume sets how loud it plays.
  sample.Bytes.assign(LeadIn, 0);
  // The peak lands on 127 or -127, never -128.
  for (double x : mix) sample.Bytes.push_back(int8_t(std::lround(x * 127.0 / peak)));
  if (sample.Bytes.size() % 2 != 0) sample.Bytes.push_back(0);
  // The loop was measured in `mix`, which starts after the lead-in bytes.
  if (cycle > 0) sample.LoopStart += LeadIn;
  if (sample.Bytes.size() > MaxSampleBytes) {
    Fail(instrument.Line, Quoted(instrument.Name) + " makes " + std::to_string(sample.Bytes.size()) +
                              " bytes of sample; a module holds 131070");
  }
  return sample;
}

