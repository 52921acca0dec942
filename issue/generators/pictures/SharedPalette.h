// The one palette every picture of the issue is drawn in, built from ramps so that shading
// moves along neighbouring entries, and the two ways a generator picks its indexes: a
// position on a ramp, or the nearest entry to a colour it has worked out.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Canvas.h"
#include "display/DacLevels.h"
#include "vga/Vga.h"

namespace Pictures {

constexpr int DacMax = MaxDacLevel;

// A run of consecutive palette entries that goes from dark to light (or round the hue
// circle, for the rainbow).
struct Ramp {
  int First = 0, Count = 0;
  int Last() const { return First + Count - 1; }
};

// The layout; entry 0 stays black, the screen between pictures.
constexpr int BlackEntry = 0;
constexpr Ramp FireRamp{1, 63};       // black, red, orange, yellow, white
constexpr Ramp BlueRamp{64, 32};      // night blue to the pale blue of a hazy horizon
constexpr Ramp GreenRamp{96, 24};     // forest to sunlit grass
constexpr Ramp EarthRamp{120, 16};    // dark soil to sand
constexpr Ramp GreyRamp{136, 32};     // near black to white
constexpr Ramp PurpleRamp{168, 32};   // the magazine's colour: violet, magenta, pink
constexpr Ramp RainbowRamp{200, 56};  // once round the hue circle, for the plasma

// A key colour of a ramp at a position from 0 (its first entry) to 1 (its last).
struct RampStop {
  double At;
  Colour Value;
};

inline Colour SampleStops(const std::vector<RampStop>& stops, double t) {
  if (t <= stops.front().At) return stops.front().Value;
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].At) {
      const double span = (t - stops[i - 1].At) / (stops[i].At - stops[i - 1].At);
      return Mix(stops[i - 1].Value, stops[i].Value, span);
    }
  }
  return stops.back().Value;
}

inline uint8_t ToDac(double v) { return uint8_t(std::lround(Clamp01(v) * DacMax)); }

inline void SetEntry(Palette& palette, int entry, const Colour& c) {
  palette[size_t(entry * 3)] = ToDac(c.R);
  palette[size_t(entry * 3 + 1)] = ToDac(c.G);
  palette[size_t(entry * 3 + 2)] = ToDac(c.B);
}

// `firstAt` is where the ramp's first entry sits: above zero when black itself is not one
// of its entries (the fire ramp starts one step above the black of entry 0).
inline void FillRamp(Palette& palette, const Ramp& ramp, const std::vector<RampStop>& stops, double firstAt = 0) {
  for (int i = 0; i < ramp.Count; ++i) {
    const double t = firstAt + (1 - firstAt) * i / double(ramp.Count - 1);
    SetEntry(palette, ramp.First + i, SampleStops(stops, t));
  }
}

// The rainbow goes round the hue circle with its light rising and falling on the way, from
// a deep blue to a sunny yellow and back, so the plasma's bands look like ridges and
// valleys rather than a flat wash. It starts and ends on the same colour.
inline Colour RainbowColour(double t) {
  static const std::vector<RampStop> Stops = {
      {0, Rgb8(12, 10, 72)},      {0.14, Rgb8(92, 18, 150)},  {0.28, Rgb8(210, 36, 140)}, {0.42, Rgb8(255, 98, 40)},
      {0.56, Rgb8(255, 222, 70)}, {0.70, Rgb8(110, 226, 84)}, {0.85, Rgb8(20, 160, 176)}, {1, Rgb8(12, 10, 72)}};
  return SampleStops(Stops, Fraction(t));
}

inline Palette BuildSharedPalette() {
  Palette palette{};
  FillRamp(palette, FireRamp,
           {{0, Rgb8(0, 0, 0)},
            {0.22, Rgb8(96, 4, 0)},
            {0.42, Rgb8(220, 28, 0)},
            {0.62, Rgb8(255, 128, 0)},
            {0.82, Rgb8(255, 224, 40)},
            {1, Rgb8(255, 255, 255)}},
           1.0 / FireRamp.Count);
  FillRamp(palette, BlueRamp,
           {{0, Rgb8(4, 6, 28)},
            {0.3, Rgb8(10, 40, 120)},
            {0.62, Rgb8(50, 120, 220)},
            {0.85, Rgb8(130, 190, 250)},
            {1, Rgb8(220, 236, 255)}});
  FillRamp(palette, GreenRamp,
           {{0, Rgb8(6, 22, 8)}, {0.35, Rgb8(28, 74, 20)}, {0.7, Rgb8(92, 150, 44)}, {1, Rgb8(190, 214, 110)}});
  FillRamp(palette, EarthRamp,
           {{0, Rgb8(16, 9, 5)}, {0.4, Rgb8(100, 66, 38)}, {0.75, Rgb8(170, 136, 88)}, {1, Rgb8(232, 212, 160)}});
  FillRamp(palette, GreyRamp, {{0, Rgb8(8, 8, 10)}, {1, Rgb8(255, 255, 255)}});
  FillRamp(palette, PurpleRamp,
           {{0, Rgb8(14, 0, 24)},
            {0.3, Rgb8(80, 16, 140)},
            {0.55, Rgb8(160, 40, 190)},
            {0.78, Rgb8(236, 80, 200)},
            {1, Rgb8(255, 220, 250)}});
  for (int i = 0; i < RainbowRamp.Count; ++i) {
    SetEntry(palette, RainbowRamp.First + i, RainbowColour(i / double(RainbowRamp.Count)));
  }
  return palette;
}

inline Colour EntryColour(const Palette& palette, int entry) {
  return {palette[size_t(entry * 3)] / double(DacMax), palette[size_t(entry * 3 + 1)] / double(DacMax),
          palette[size_t(entry * 3 + 2)] / double(DacMax)};
}

// A position from 0 to 1 on a ramp, dithered between the two entries it falls between.
inline uint8_t RampIndex(const Ramp& ramp, double t, int x, int y) {
  const double position = Clamp01(t) * (ramp.Count - 1);
  const int below = int(position);
  const int step = (position - below) > BayerThreshold(x, y) ? 1 : 0;
  return uint8_t(ramp.First + std::min(below + step, ramp.Count - 1));
}

// The same on the rainbow, which wraps round: t is taken modulo 1.
inline uint8_t RainbowIndex(double t, int x, int y) {
  const double position = Fraction(t) * RainbowRamp.Count;
  const int below = int(position);
  const int step = (position - below) > BayerThreshold(x, y) ? 1 : 0;
  return uint8_t(RainbowRamp.First + (below + step) % RainbowRamp.Count);
}

// The ordered dither's spread for colours mapped to entries: about one step of a ramp, so
// a gradient is dithered between neighbouring entries and no further.
constexpr double RampDither = 0.035;

// Colours to palette entries: the nearest entry, with an optional ordered dither added
// before the look-up. Answers are kept per six-bit colour, as the DAC could not show finer.
class PaletteMapper {
 public:
  explicit PaletteMapper(const Palette& palette) : palette_(palette), cache_(CacheSize, Unknown) {}

  uint8_t Map(const Colour& c, int x, int y, double dither) {
    const double offset = (BayerThreshold(x, y) - 0.5) * dither;
    return Nearest(Quantise(c.R + offset), Quantise(c.G + offset), Quantise(c.B + offset));
  }

 private:
  static constexpr int Levels = DacMax + 1;
  static constexpr int CacheSize = Levels * Levels * Levels;
  static constexpr int16_t Unknown = -1;
  // Distances are taken in brightness and two colour differences, the colour counting
  // double: a shaded green should stay a darker green, not turn into the grey of equal
  // brightness; the dither makes up the brightness.
  static constexpr double ChromaWeight = 2.0;

  static int Quantise(double v) { return int(std::lround(Clamp01(v) * DacMax)); }

  struct Opponent {
    double Y, Cb, Cr;
  };
  // The luma and colour-difference weights of television's YCbCr.
  static Opponent ToOpponent(double r, double g, double b) {
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    return {y, (b - y) * 0.564, (r - y) * 0.713};
  }

  uint8_t Nearest(int r, int g, int b) {
    int16_t& known = cache_[size_t((r * Levels + g) * Levels + b)];
    if (known != Unknown) return uint8_t(known);
    const Opponent want = ToOpponent(r, g, b);
    int best = 0;
    double bestDistance = -1;
    for (int i = 0; i < PaletteEntries; ++i) {
      const Opponent have =
          ToOpponent(palette_[size_t(i * 3)], palette_[size_t(i * 3 + 1)], palette_[size_t(i * 3 + 2)]);
      const double dy = have.Y - want.Y, db = have.Cb - want.Cb, dr = have.Cr - want.Cr;
      const double distance = dy * dy + ChromaWeight * (db * db + dr * dr);
      if (bestDistance < 0 || distance < bestDistance) best = i, bestDistance = distance;
    }
    known = int16_t(best);
    return uint8_t(best);
  }

  Palette palette_;
  std::vector<int16_t> cache_;
};

}  // namespace Pictures
