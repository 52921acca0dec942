// A campfire at night: flames from the old averaging fire effect, run for a few hundred
// frames over a cooling map so that they break into tongues, rising from crossed logs in a
// ring of stones, in front of pine trees under a starry sky.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "Canvas.h"
#include "Noise.h"
#include "SharedPalette.h"

namespace Pictures {

constexpr int HorizonRow = 150;   // where the ground meets the trees
constexpr int FireBaseRow = 172;  // where the heat comes from, hidden by the logs
constexpr double FireCentre = 160;

// Heat a pixel, from 0 (none) to 1 (white-hot); embers fed into three rows at the fire's
// base, and the flames rising from them.
class FireField {
 public:
  FireField() : heat_(CanvasPixels, 0.0), cooling_(size_t(CanvasWidth) * CoolingRows) {
    constexpr double CoolingBase = 0.0058, CoolingNoise = 0.024, NoiseScale = 1 / 7.0;
    for (int y = 0; y < CoolingRows; ++y) {
      for (int x = 0; x < CanvasWidth; ++x) {
        const double n = GradientNoise(x * NoiseScale, y * NoiseScale * 1.6, 41u);
        cooling_[size_t(y * CanvasWidth + x)] = CoolingBase + CoolingNoise * std::max(0.0, n + 0.15);
      }
    }
  }

  double At(int x, int y) const { return heat_[size_t(y * CanvasWidth + std::clamp(x, 0, CanvasWidth - 1))]; }

  void Run(int frames, Random& random) {
    for (int frame = 0; frame < frames; ++frame) {
      Feed(random);
      Rise(frame);
    }
  }

 private:
  double& Cell(int x, int y) { return heat_[size_t(y * CanvasWidth + x)]; }

  // The embers under the logs, hottest in the middle, flickering from frame to frame.
  void Feed(Random& random) {
    constexpr double SourceHalfWidth = 44;
    constexpr double EmberHeat = 1.35;  // over 1, so the roots stay white after the averaging
    for (int y = FireBaseRow; y < FireBaseRow + 3; ++y) {
      for (int x = 0; x < CanvasWidth; ++x) {
        const double spread = std::exp(-std::pow((x - FireCentre) / SourceHalfWidth, 2));
        Cell(x, y) = spread * (0.55 + 0.45 * random.Unit()) * EmberHeat;
      }
    }
  }

  // Every cell takes the average of the four below it, less the cooling at that place; the
  // cooling map (noise, worked out once) scrolls up with the flames, which tears them into
  // tongues.
  void Rise(int frame) {
    for (int y = 0; y < FireBaseRow; ++y) {
      const double* cooling = &cooling_[size_t((y + frame) % CoolingRows * CanvasWidth)];
      for (int x = 0; x < CanvasWidth; ++x) {
        const double below = (At(x - 1, y + 1) + At(x, y + 1) + At(x + 1, y + 1) + At(x, y + 2)) * 0.25;
        Cell(x, y) = std::max(0.0, below - cooling[x]);
      }
    }
  }

  static constexpr int CoolingRows = 256;  // the map repeats upwards after this many
  std::vector<double> heat_, cooling_;
};

inline void DrawNightSky(Canvas& canvas, Random& random) {
  constexpr int StarCount = 170;
  for (int y = 0; y < HorizonRow; ++y) {
    for (int x = 0; x < CanvasWidth; ++x) canvas.At(x, y) = RampIndex(BlueRamp, 0.02 + 0.22 * y / HorizonRow, x, y);
  }
  for (int i = 0; i < StarCount; ++i) {
    const int x = random.Below(CanvasWidth), y = random.Below(HorizonRow - 20);
    canvas.At(x, y) = uint8_t(GreyRamp.First + 14 + random.Below(GreyRamp.Count - 14));
  }
}

// A black line of pines along the horizon: each tree a tall, ragged triangle.
inline void DrawTreeLine(Canvas& canvas, Random& random) {
  std::vector<int> top(CanvasWidth, HorizonRow - 4);
  for (int x = 0; x < CanvasWidth; x += 5 + random.Below(9)) {
    const int height = 22 + random.Below(34);
    const int halfWidth = 6 + random.Below(6);
    for (int dx = -halfWidth; dx <= halfWidth; ++dx) {
      const int column = x + dx;
      if (column < 0 || column >= CanvasWidth) continue;
      const double ragged = (std::abs(dx) % 3) * 1.5;  // the tiers of branches
      const int treeTop = HorizonRow - 4 - int(height * (1 - std::abs(dx) / double(halfWidth + 1)) - ragged);
      top[size_t(column)] = std::min(top[size_t(column)], treeTop);
    }
  }
  for (int x = 0; x < CanvasWidth; ++x) {
    for (int y = top[size_t(x)]; y < HorizonRow; ++y) canvas.At(x, y) = BlackEntry;
  }
}

// Earth lit by the fire: brightest near it, dark at the edges.
inline void DrawGround(Canvas& canvas) {
  for (int y = HorizonRow; y < CanvasHeight; ++y) {
    for (int x = 0; x < CanvasWidth; ++x) {
      const double dx = (x - FireCentre) / 150, dy = (y - FireBaseRow) / 44.0;
      const double glow = std::exp(-(dx * dx + dy * dy));
      const double grain = 0.08 * GradientNoise(x * 0.3, y * 0.6, 17u);
      canvas.At(x, y) = RampIndex(EarthRamp, 0.75 * glow * glow + grain, x, y);
    }
  }
}

// The flames over whatever lies behind them; the faintest heat leaves the night showing.
inline void DrawFlames(Canvas& canvas, const FireField& fire) {
  constexpr double Visible = 0.05;
  for (int y = 0; y < FireBaseRow; ++y) {
    for (int x = 0; x < CanvasWidth; ++x) {
      const double heat = fire.At(x, y);
      if (heat > Visible) canvas.At(x, y) = RampIndex(FireRamp, std::pow(heat, 0.8), x, y);
    }
  }
}

struct Log {
  double X0, Y0, X1, Y1, Radius;
};

// A log as a capsule, its bark shaded round like a cylinder and lit from the fire above;
// cracks in it glow.
inline void DrawLog(Canvas& canvas, const Log& log) {
  const double lx = log.X1 - log.X0, ly = log.Y1 - log.Y0;
  const double length2 = lx * lx + ly * ly;
  for (int y = 0; y < CanvasHeight; ++y) {
    for (int x = 0; x < CanvasWidth; ++x) {
      const double along = Clamp01(((x - log.X0) * lx + (y - log.Y0) * ly) / length2);
      const double px = x - (log.X0 + lx * along), py = y - (log.Y0 + ly * along);
      const double distance = std::hypot(px, py);
      if (distance > log.Radius) continue;
      const double across = py / log.Radius;  // -1 at the top edge, 1 at the bottom
      const double round = std::sqrt(std::max(0.0, 1 - across * across));
      const double crack = GradientNoise(along * 5 + log.X0, across * 1.4, 23u);
      const double grain = 0.06 * std::sin(across * 9 + 4 * GradientNoise(along * 14, across, 29u));
      if (std::fabs(crack) < 0.025 && across < 0.3) {
        canvas.At(x, y) = RampIndex(FireRamp, 0.6 + 8 * (0.025 - std::fabs(crack)), x, y);
      } else {
        canvas.At(x, y) = RampIndex(EarthRamp, 0.06 + 0.46 * round * (1 - 0.5 * (across + 1)) + grain, x, y);
      }
    }
  }
}

inline void DrawStones(Canvas& canvas, Random& random) {
  constexpr int StoneCount = 9;
  for (int i = 0; i < StoneCount; ++i) {
    const double angle = Pi * (0.05 + 0.9 * i / (StoneCount - 1));  // the near half of the ring
    const double cx = FireCentre - std::cos(angle) * 92, cy = FireBaseRow + 4 + std::sin(angle) * 16;
    const double rx = 12 + random.Below(6), ry = 7 + random.Below(3);
    for (int y = int(cy - ry); y <= int(cy + ry); ++y) {
      for (int x = int(cx - rx); x <= int(cx + rx); ++x) {
        const double u = (x - cx) / rx, v = (y - cy) / ry;
        if (u * u + v * v > 1 || y < 0 || y >= CanvasHeight || x < 0 || x >= CanvasWidth) continue;
        const double lit = Clamp01(0.5 - 0.45 * v - 0.25 * u * (cx > FireCentre ? -1 : 1));
        canvas.At(x, y) = RampIndex(GreyRamp, 0.06 + 0.42 * lit, x, y);
      }
    }
  }
}

// Sparks drifting up from the flames: short bright streaks.
inline void DrawSparks(Canvas& canvas, Random& random) {
  constexpr int SparkCount = 40;
  for (int i = 0; i < SparkCount; ++i) {
    const int x = int(FireCentre + (random.Unit() - 0.5) * 150);
    const int y = 20 + random.Below(90);
    for (int k = 0; k < 3; ++k) {
      if (y + k < CanvasHeight) canvas.At(x, y + k) = uint8_t(FireRamp.Last() - 6 - k * 9);
    }
  }
}

inline Canvas RenderFire(const Palette&) {
  constexpr uint64_t FireSeed = 0x5EED0F1Eull;
  constexpr int Frames = 240;  // long enough for the flames to reach their height
  Random random(FireSeed);
  Canvas canvas;
  DrawNightSky(canvas, random);
  DrawTreeLine(canvas, random);
  DrawGround(canvas);
  FireField fire;
  fire.Run(Frames, random);
  DrawSparks(canvas, random);
  DrawFlames(canvas, fire);
  DrawStones(canvas, random);
  const std::array<Log, 3> logs = {Log{96, 184, 214, 162, 8}, Log{104, 162, 226, 186, 8}, Log{120, 178, 202, 176, 7}};
  for (const Log& log : logs) DrawLog(canvas, log);
  return canvas;
}

}  // namespace Pictures
