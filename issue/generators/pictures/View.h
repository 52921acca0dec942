// A camera's view of a scene, with samples × samples rays a pixel whose mean colour goes to
// the nearest palette entry: the one loop of every picture that is looked at through a lens.
#pragma once

#include "Canvas.h"
#include "SharedPalette.h"
#include "Vec3.h"

namespace Pictures {

// `shade` gives the colour one ray sees.
template <typename Shade>
Canvas RenderView(const Palette& palette, int samples, const CameraFrame& camera, double halfWidth, Shade shade) {
  PaletteMapper mapper(palette);
  Canvas canvas;
  for (int y = 0; y < CanvasHeight; ++y) {
    for (int x = 0; x < CanvasWidth; ++x) {
      Colour sum;
      for (int s = 0; s < samples * samples; ++s) {
        const double u = (x + (s % samples + 0.5) / samples) / CanvasWidth * 2 - 1;
        const double v = (CanvasHeight - 2 * (y + (s / samples + 0.5) / samples)) / CanvasWidth;
        sum += shade(camera.Ray(u, v, halfWidth));
      }
      canvas.At(x, y) = mapper.Map(sum * (1.0 / (samples * samples)), x, y, RampDither);
    }
  }
  return canvas;
}

}  // namespace Pictures
