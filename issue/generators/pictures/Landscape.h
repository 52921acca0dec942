// A mountain lake: fractal terrain (ridged noise for the peaks, softer noise for the
// shores) ray-marched under a sky with clouds. The sun comes from the left and casts
// shadows, the lake mirrors the mountains, and haze turns the far ridges blue.
#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include "Canvas.h"
#include "Noise.h"
#include "SharedPalette.h"
#include "Vec3.h"

namespace Pictures {

constexpr int TerrainSize = 512;     // height samples a side, one a world unit
constexpr double WaterLevel = 10.0;  // the lake's surface, in world units

// The heights on a grid, worked out once; the march reads them bilinearly.
class Terrain {
 public:
  explicit Terrain(uint32_t seed) : heights_(size_t(TerrainSize) * TerrainSize) {
    for (int z = 0; z < TerrainSize; ++z) {
      for (int x = 0; x < TerrainSize; ++x) heights_[size_t(z * TerrainSize + x)] = float(Generate(x, z, seed));
    }
  }

  double Height(double x, double z) const {
    x = std::clamp(x, 0.0, TerrainSize - 1.001);
    z = std::clamp(z, 0.0, TerrainSize - 1.001);
    const int ix = int(x), iz = int(z);
    const double fx = x - ix, fz = z - iz;
    const float* row = &heights_[size_t(iz * TerrainSize + ix)];
    return Mix(Mix(row[0], row[1], fx), Mix(row[TerrainSize], row[TerrainSize + 1], fx), fz);
  }

  Vec3 Normal(double x, double z) const {
    constexpr double Delta = 0.5;  // of a grid cell: smooth, but the ridges stay sharp
    const double dx = Height(x + Delta, z) - Height(x - Delta, z);
    const double dz = Height(x, z + Delta) - Height(x, z - Delta);
    return Vec3{-dx, 2 * Delta, -dz}.Unit();
  }

 private:
  // Low, rolling shores near the viewer; the mountains rise beyond the lake.
  static double Generate(int x, int z, uint32_t seed) {
    constexpr double ShoreScale = 1 / 70.0, PeakScale = 1 / 210.0;
    const double basin = 9 * (1 - SmoothStep(40, 170, z));  // the lake in front of the viewer
    const double shores = 11 + 13 * FractalNoise(x * ShoreScale, z * ShoreScale, 6, seed) - basin;
    const double rise = SmoothStep(120, 330, z) + 0.6 * SmoothStep(140, 250, std::fabs(x - 256.0));
    const double peaks = RidgedNoise(x * PeakScale + 3.1, z * PeakScale, 6, seed + 7u);
    return shores + std::min(rise, 1.0) * (peaks * peaks * 120 - 12);
  }

  std::vector<float> heights_;
};

class MountainLake {
 public:
  MountainLake() : terrain_(LandscapeSeed), sun_(Vec3{-0.8, 0.34, 0.2}.Unit()) {}
  Colour Trace(const Vec3& eye, const Vec3& direction) const;

 private:
  static constexpr uint32_t LandscapeSeed = 1995;
  static constexpr double FarDistance = 700;
  static constexpr Colour SunLight = Rgb8(255, 226, 180);  // a late afternoon's
  static constexpr Colour SkyLight = Rgb8(170, 196, 236);  // the blue from above, in the shade

  std::optional<double> March(const Vec3& origin, const Vec3& direction, double far) const;
  bool InShadow(const Vec3& point) const;
  Colour Sky(const Vec3& direction, bool withClouds) const;
  Colour Ground(const Vec3& point) const;
  Colour Haze(const Colour& colour, const Vec3& direction, double distance) const;
  Colour Water(const Vec3& point, const Vec3& direction) const;

  Terrain terrain_;
  Vec3 sun_;
};

// Steps in proportion to the height above the ground, which the slopes here allow, but
// never below a floor that grows with the distance, as the detail a pixel can show does.
inline std::optional<double> MountainLake::March(const Vec3& origin, const Vec3& direction, double far) const {
  double t = 0.5, previousT = t, previousGap = 0;
  bool first = true;
  while (t < far) {
    const Vec3 p = origin + direction * t;
    const double gap = p.Y - terrain_.Height(p.X, p.Z);
    if (gap < 0) {
      if (first) return t;
      return previousT + (t - previousT) * previousGap / (previousGap - gap);  // where the gap closes
    }
    previousT = t, previousGap = gap, first = false;
    t += std::max(0.08 + t * 0.002, gap * 0.3);
  }
  return std::nullopt;
}

// Coarser than the view's march: a shadow's edge may be a little soft or late.
inline bool MountainLake::InShadow(const Vec3& point) const {
  constexpr int MaxSteps = 48;
  constexpr double Reach = 260, MinimumStep = 0.5;  // world units
  double t = 0.6;
  for (int i = 0; i < MaxSteps && t < Reach; ++i) {
    const Vec3 p = point + sun_ * t;
    const double gap = p.Y - terrain_.Height(p.X, p.Z);
    if (gap < 0) return true;
    t += std::max(MinimumStep, gap * 0.5);
  }
  return false;
}

inline Colour MountainLake::Sky(const Vec3& direction, bool withClouds) const {
  constexpr double CloudHeight = 420, CloudScale = 1 / 520.0;
  const double up = Clamp01(direction.Y);
  Colour sky = Mix(Rgb8(188, 214, 246), Rgb8(28, 76, 176), std::pow(up, 0.6));
  const double sun = std::max(0.0, direction.Dot(sun_));
  sky += Rgb8(255, 226, 170) * (0.35 * std::pow(sun, 8));
  if (!withClouds || direction.Y < 0.01) return sky;
  const double t = CloudHeight / direction.Y;
  const double cx = direction.X * t * CloudScale, cz = direction.Z * t * CloudScale;
  const double density = SmoothStep(0.05, 0.45, FractalNoise(cx, cz, 6, 77u) + 0.08);
  const double lit = 0.82 + 0.18 * SmoothStep(-0.3, 0.3, FractalNoise(cx + 0.13, cz + 0.07, 4, 77u));
  const double fade = SmoothStep(0.02, 0.22, direction.Y);  // far clouds thin into the haze
  return Mix(sky, Rgb8(250, 250, 255) * lit, density * fade * 0.9);
}

inline Colour MountainLake::Ground(const Vec3& point) const {
  const Vec3 n = terrain_.Normal(point.X, point.Z);
  const double mottle = GradientNoise(point.X * 0.35, point.Z * 0.35, 5u);
  const double snowLine = 44 + 8 * mottle - 14 * (n.Y - 0.7);
  const double strata = 0.5 + 0.5 * std::sin(point.Y * 0.9 + mottle * 3);  // banded rock
  const Colour rock = Mix(Rgb8(128, 124, 120), Rgb8(132, 98, 66), strata);
  Colour base = Mix(Rgb8(30, 92, 14), Rgb8(108, 162, 30), Clamp01(0.5 + mottle));                  // grass
  base = Mix(base, rock, SmoothStep(0.84, 0.68, n.Y));                                             // rock on the steep
  base = Mix(base, Rgb8(232, 184, 100), SmoothStep(WaterLevel + 1.0, WaterLevel + 0.4, point.Y));  // beach
  base = Mix(base, Rgb8(242, 246, 255), SmoothStep(snowLine - 3, snowLine + 3, point.Y) * SmoothStep(0.3, 0.55, n.Y));
  const double light = InShadow(point + n * 0.05) ? 0.0 : std::max(0.0, n.Dot(sun_));
  const double skyLight = 0.28 * (0.6 + 0.4 * n.Y);
  return base * (SunLight * (1.15 * light) + SkyLight * skyLight);
}

inline Colour MountainLake::Haze(const Colour& colour, const Vec3& direction, double distance) const {
  constexpr double HazeDistance = 1100;  // where two thirds of the colour is air
  const double air = 1 - std::exp(-distance / HazeDistance);
  return Mix(colour, Sky(Vec3{direction.X, 0.015, direction.Z}.Unit(), false), air);
}

inline Colour MountainLake::Water(const Vec3& point, const Vec3& direction) const {
  constexpr double RippleScale = 0.9, RippleAmount = 0.02;
  const double rx = GradientNoise(point.X * RippleScale, point.Z * RippleScale * 3, 9u);
  const double rz = GradientNoise(point.X * RippleScale + 5.3, point.Z * RippleScale * 3, 11u);
  const Vec3 normal = Vec3{rx * RippleAmount, 1, rz * RippleAmount}.Unit();
  const Vec3 mirrored = direction.Reflect(normal);
  Colour reflection;
  if (const auto hit = March(point + Vec3{0, 0.01, 0}, mirrored, FarDistance)) {
    reflection = Haze(Ground(point + mirrored * *hit), mirrored, *hit);
  } else {
    reflection = Sky(mirrored, true);
  }
  const double facing = 1 - std::max(0.0, -direction.Dot(normal));
  const double fresnel = 0.04 + 0.96 * std::pow(facing, 5);
  const double depth = Clamp01((WaterLevel - terrain_.Height(point.X, point.Z)) / 0.3);
  const Colour body = Mix(Rgb8(120, 104, 64), Rgb8(8, 30, 84), depth);  // shallows show their sand
  return Mix(body, reflection, 0.25 + 0.7 * fresnel);
}

inline Colour MountainLake::Trace(const Vec3& eye, const Vec3& direction) const {
  double far = FarDistance;
  std::optional<double> water;
  if (direction.Y < 0) {
    water = (WaterLevel - eye.Y) / direction.Y;
    far = std::min(far, *water);
  }
  if (const auto hit = March(eye, direction, far)) {
    return Haze(Ground(eye + direction * *hit), direction, *hit);
  }
  if (water && *water < FarDistance) {
    return Haze(Water(eye + direction * *water, direction), direction, *water);
  }
  return Sky(direction, true);
}

inline Canvas RenderLandscape(const Palette& palette) {
  constexpr double HalfWidth = 0.62;  // of the view at unit distance
  const Vec3 eye{250, 24, 14};
  const CameraFrame camera(eye, Vec3{262, 30, 220});
  const MountainLake scene;
  PaletteMapper mapper(palette);
  Canvas canvas;
  for (int y = 0; y < CanvasHeight; ++y) {
    for (int x = 0; x < CanvasWidth; ++x) {
      const double u = (x + 0.5) / CanvasWidth * 2 - 1;
      const double v = (CanvasHeight - 2 * (y + 0.5)) / CanvasWidth;
      canvas.At(x, y) = mapper.Map(scene.Trace(eye, camera.Ray(u, v, HalfWidth)), x, y, RampDither);
    }
  }
  return canvas;
}

}  // namespace Pictures
