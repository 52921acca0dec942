// A zoom into the seahorse valley of the Mandelbrot set, onto a pair of golden spirals:
// smooth (fractional) escape counts run along a cyclic path of the blue and fire ramps,
// the distance estimate darkens the filaments, and four samples a pixel keep the fine
// spirals from breaking up.
#pragma once

#include <complex>
#include <vector>

#include "Canvas.h"
#include "SharedPalette.h"

namespace Pictures {

struct EscapeResult {
  bool Inside = true;
  double Smooth = 0;    // fractional iteration count
  double Distance = 0;  // estimated distance to the set, in plane units
};

inline EscapeResult Escape(double cr, double ci, int maxIterations) {
  constexpr double Bailout = 256.0;  // large, so the smooth count has no visible seams
  double zr = 0, zi = 0, dr = 0, di = 0;
  for (int n = 0; n < maxIterations; ++n) {
    const double nextDr = 2 * (zr * dr - zi * di) + 1;  // derivative: dz' = 2 z dz + 1
    di = 2 * (zr * di + zi * dr);
    dr = nextDr;
    const double nextZr = zr * zr - zi * zi + cr;
    zi = 2 * zr * zi + ci;
    zr = nextZr;
    const double size = zr * zr + zi * zi;
    if (size > Bailout * Bailout) {
      const double modulus = std::sqrt(size);
      EscapeResult result;
      result.Inside = false;
      result.Smooth = n + 1 - std::log2(std::log(modulus));
      result.Distance = modulus * std::log(modulus) / std::hypot(dr, di);
      return result;
    }
  }
  return {};
}

// Up the blue ramp to its palest, then down the fire ramp from white to red and black, and
// round again.
inline std::vector<uint8_t> MandelbrotPath() {
  std::vector<uint8_t> path;
  for (int i = BlueRamp.First + 2; i <= BlueRamp.Last(); ++i) path.push_back(uint8_t(i));
  for (int i = FireRamp.Last(); i >= FireRamp.First + 6; i -= 2) path.push_back(uint8_t(i));
  return path;
}

inline Colour PathColour(const Palette& palette, const std::vector<uint8_t>& path, double t) {
  const double position = Fraction(t) * double(path.size());
  const size_t below = size_t(position) % path.size();
  const Colour a = EntryColour(palette, path[below]);
  const Colour b = EntryColour(palette, path[(below + 1) % path.size()]);
  return Mix(a, b, position - std::floor(position));
}

inline Canvas RenderMandelbrot(const Palette& palette) {
  constexpr double CentreR = -0.7747001, CentreI = -0.1373935;
  constexpr double ViewWidth = 0.00012;           // of the plane across the 320 columns: 25,000 times in
  constexpr int MaxIterations = 4000;             // enough for the spirals at this depth
  constexpr double BandsPerIteration = 1 / 50.0;  // trips round the path
  constexpr double PathPhase = 0.55;              // the outer field lands on deep blue
  constexpr int Samples = 2;                      // a side, so four a pixel
  const double step = ViewWidth / CanvasWidth;
  const std::vector<uint8_t> path = MandelbrotPath();
  PaletteMapper mapper(palette);
  Canvas canvas;
  for (int y = 0; y < CanvasHeight; ++y) {
    for (int x = 0; x < CanvasWidth; ++x) {
      Colour sum;
      int inside = 0;
      for (int s = 0; s < Samples * Samples; ++s) {
        const double sx = x + (s % Samples + 0.5) / Samples - CanvasWidth / 2.0;
        const double sy = y + (s / Samples + 0.5) / Samples - CanvasHeight / 2.0;
        const EscapeResult e = Escape(CentreR + sx * step, CentreI - sy * step, MaxIterations);
        if (e.Inside) {
          ++inside;
          continue;
        }
        const double edge = SmoothStep(0.0, 0.5, e.Distance / step);  // dark lines along the set
        const Colour c = PathColour(palette, path, e.Smooth * BandsPerIteration + PathPhase);
        sum += c * (0.35 + 0.65 * edge);
      }
      const Colour average = sum * (1.0 / (Samples * Samples));
      canvas.At(x, y) = inside == Samples * Samples ? uint8_t(BlackEntry) : mapper.Map(average, x, y, RampDither);
    }
  }
  return canvas;
}

}  // namespace Pictures
