// The intro picture: the magazine's name in three lines of large chrome letters (gold, the
// magazine's magenta, and silver-blue), outlined and casting a shadow, over a starfield
// with blue and violet nebulae.
#pragma once

#include <string>
#include <vector>

#include "Canvas.h"
#include "Lettering.h"
#include "Noise.h"
#include "SharedPalette.h"

namespace Pictures {

// Each pixel from whichever nebula is brighter there; both fade to near black, so the
// seam between the two ramps does not show.
inline void DrawNebulae(Canvas& canvas) {
  for (int y = 0; y < CanvasHeight; ++y) {
    for (int x = 0; x < CanvasWidth; ++x) {
      const double blue = SmoothStep(-0.05, 0.55, FractalNoise(x / 95.0, y / 70.0, 6, 301u)) * 0.42;
      const double violet = SmoothStep(0.0, 0.6, FractalNoise(x / 80.0 + 9, y / 60.0, 6, 433u)) * 0.48;
      const double base = 0.03 + 0.04 * y / CanvasHeight;
      canvas.At(x, y) =
          violet > blue ? RampIndex(PurpleRamp, base + violet, x, y) : RampIndex(BlueRamp, base + blue, x, y);
    }
  }
}

// Faint stars a pixel each; the brightest get a small cross of light.
inline void DrawStars(Canvas& canvas, Random& random) {
  constexpr int StarCount = 300;
  for (int i = 0; i < StarCount; ++i) {
    const int x = 1 + random.Below(CanvasWidth - 2), y = 1 + random.Below(CanvasHeight - 2);
    const double brightness = std::pow(random.Unit(), 3);
    canvas.At(x, y) = RampIndex(GreyRamp, 0.3 + 0.7 * brightness, x, y);
    if (brightness > 0.55) {
      const uint8_t glow = RampIndex(GreyRamp, 0.25 + 0.4 * brightness, x, y);
      canvas.At(x - 1, y) = canvas.At(x + 1, y) = canvas.At(x, y - 1) = canvas.At(x, y + 1) = glow;
    }
  }
}

// How one line of letters is coloured: a chrome gradient down a ramp, bright above its
// "horizon", dark just below it and rising again to the foot.
struct LetterStyle {
  Ramp Colours;
  double Top = 0.97, Horizon = 0.62, BelowHorizon = 0.3, Foot = 0.82;
};

inline double ChromePosition(const LetterStyle& style, double down) {
  constexpr double HorizonAt = 0.52;  // of the capitals' height
  if (down < HorizonAt) return Mix(style.Top, style.Horizon, down / HorizonAt);
  return Mix(style.BelowHorizon, style.Foot, Clamp01((down - HorizonAt) / (1 - HorizonAt)));
}

inline bool NearMask(const TextMask& mask, int x, int y, int radius) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      if (dx * dx + dy * dy <= radius * radius + 1 && mask.At(x + dx, y + dy)) return true;
    }
  }
  return false;
}

inline void DrawLetters(Canvas& canvas, const TextMask& mask, const LetterStyle& style) {
  constexpr int ShadowX = 4, ShadowY = 4, Outline = 2;
  constexpr int BevelReach = 2;  // pixels from an edge that the bevel lights or shades
  constexpr double BevelStrength = 0.2;
  std::vector<uint8_t> shadowed(CanvasPixels, 0);
  for (int y = 0; y < CanvasHeight; ++y) {
    for (int x = 0; x < CanvasWidth; ++x) {
      if (NearMask(mask, x - ShadowX, y - ShadowY, Outline)) shadowed[size_t(y * CanvasWidth + x)] = 1;
    }
  }
  const double height = mask.Bottom - mask.Top;
  for (int y = 0; y < CanvasHeight; ++y) {
    for (int x = 0; x < CanvasWidth; ++x) {
      if (mask.At(x, y)) {
        double t = ChromePosition(style, (y - mask.Top) / height);
        if (!mask.At(x - BevelReach, y - BevelReach)) t += BevelStrength;  // edges facing the light
        if (!mask.At(x + BevelReach, y + BevelReach)) t -= BevelStrength;  // and those away from it
        canvas.At(x, y) = RampIndex(style.Colours, t, x, y);
      } else if (NearMask(mask, x, y, Outline) || shadowed[size_t(y * CanvasWidth + x)]) {
        canvas.At(x, y) = BlackEntry;
      }
    }
  }
}

inline Canvas RenderIntro(const ConsoleFont& font) {
  constexpr uint64_t StarSeed = 0x2A2A2002ull;
  Random random(StarSeed);
  Canvas canvas;
  DrawNebulae(canvas);
  DrawStars(canvas, random);
  const LetterStyle gold{FireRamp, 0.99, 0.7, 0.42, 0.9};
  const LetterStyle magenta{PurpleRamp, 0.97, 0.66, 0.3, 0.85};
  const LetterStyle silver{BlueRamp, 1.0, 0.72, 0.4, 0.92};
  DrawLetters(canvas, LayOutText(font, "Zarph", 10, 6.2), gold);
  DrawLetters(canvas, LayOutText(font, "Magazine", 92, 4.6), magenta);
  DrawLetters(canvas, LayOutText(font, "Issue #2", 157, 3.5), silver);
  return canvas;
}

}  // namespace Pictures
