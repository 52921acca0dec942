// A plasma: a sum of sine waves, straight and circular, taken round the rainbow ramp. A
// light warp of the coordinates by a slower wave bends the bands so they do not look ruled.
#pragma once

#include <cmath>

#include "Canvas.h"
#include "SharedPalette.h"

namespace Pictures {

inline double PlasmaField(double x, double y) {
  constexpr double WarpScale = 0.011, WarpAmount = 22;  // pixels of bend in the bands
  const double wx = x + WarpAmount * std::sin(y * WarpScale * 1.7 + 0.4);
  const double wy = y + WarpAmount * std::cos(x * WarpScale * 1.3 + 1.1);
  double v = std::sin(wx / 37.0);
  v += std::sin(wy / 23.0 + 0.7);
  v += std::sin((wx + wy) / 41.0 + 1.9);
  v += std::sin(std::hypot(wx - 92, wy - 64) / 17.0);
  v += std::sin(std::hypot(wx - 250, wy - 150) / 21.0 + 2.5);
  return v;  // -5 to 5
}

inline Canvas RenderPlasma(const Palette&) {
  constexpr double CyclesPerUnit = 0.33;  // of the rainbow per unit of the field
  constexpr double Phase = 0.62;          // where the calm middle lands on the hue circle
  Canvas canvas;
  for (int y = 0; y < CanvasHeight; ++y) {
    for (int x = 0; x < CanvasWidth; ++x) {
      canvas.At(x, y) = RainbowIndex(PlasmaField(x, y) * CyclesPerUnit + Phase, x, y);
    }
  }
  return canvas;
}

}  // namespace Pictures
