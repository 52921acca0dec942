// A small ray-traced still life: a mirror sphere among coloured ones on a checkered floor
// under an open sky, with sunlight, shadows, highlights and reflections. Every colour used
// lies near one of the palette's ramps, so the nearest-entry mapping keeps the shading.
#pragma once

#include <array>
#include <cmath>
#include <optional>

#include "Canvas.h"
#include "SharedPalette.h"
#include "Vec3.h"
#include "View.h"

namespace Pictures {

struct Material {
  Colour Diffuse;
  double Reflect = 0;   // share of the mirrored light
  double Shine = 0;     // strength of the sun's highlight
  double Hardness = 1;  // its tightness
  bool Checkered = false;
};

struct Sphere {
  Vec3 Centre;
  double Radius;
  Material Surface;
};

struct Hit {
  double Distance;
  Vec3 Point, Normal;
  Material Surface;
};

class StillLife {
 public:
  StillLife();
  Colour Trace(const Vec3& origin, const Vec3& direction, int depth) const;

 private:
  std::optional<Hit> Nearest(const Vec3& origin, const Vec3& direction) const;
  Colour Sky(const Vec3& direction) const;
  Colour Shade(const Hit& hit, const Vec3& direction, int depth) const;

  std::array<Sphere, 5> spheres_;
  Material floor_;
  Vec3 sun_;
};

inline StillLife::StillLife() {
  const Material mirror{Rgb8(190, 192, 200), 0.85, 1.4, 90};
  const Material ember{Rgb8(235, 28, 6), 0.25, 0.9, 40};
  const Material sea{Rgb8(40, 110, 230), 0.3, 0.9, 50};
  const Material leaf{Rgb8(80, 160, 44), 0.2, 0.6, 30};
  const Material orchid{Rgb8(180, 50, 200), 0.3, 0.9, 60};
  spheres_ = {Sphere{{0, 1.25, 0.4}, 1.25, mirror}, Sphere{{-2.45, 0.8, -0.2}, 0.8, ember},
              Sphere{{2.35, 0.9, 0.1}, 0.9, sea}, Sphere{{1.05, 0.45, -1.75}, 0.45, leaf},
              Sphere{{-0.95, 0.4, -2.05}, 0.4, orchid}};
  floor_ = Material{Rgb8(235, 235, 240), 0.22, 0.3, 20, true};
  sun_ = Vec3{-0.55, 0.75, -0.4}.Unit();
}

inline std::optional<Hit> StillLife::Nearest(const Vec3& origin, const Vec3& direction) const {
  constexpr double Epsilon = 1e-6;  // keeps a ray from hitting the surface it leaves
  std::optional<Hit> best;
  for (const Sphere& s : spheres_) {
    const Vec3 offset = origin - s.Centre;
    const double b = offset.Dot(direction);
    const double disc = b * b - (offset.Dot(offset) - s.Radius * s.Radius);
    if (disc < 0) continue;
    const double t = -b - std::sqrt(disc);
    if (t > Epsilon && (!best || t < best->Distance)) {
      const Vec3 p = origin + direction * t;
      best = Hit{t, p, (p - s.Centre) * (1 / s.Radius), s.Surface};
    }
  }
  if (direction.Y < -Epsilon) {
    const double t = -origin.Y / direction.Y;
    if (t > Epsilon && (!best || t < best->Distance)) best = Hit{t, origin + direction * t, {0, 1, 0}, floor_};
  }
  return best;
}

inline Colour StillLife::Sky(const Vec3& direction) const {
  const double up = Clamp01(direction.Y);
  Colour sky = Mix(Rgb8(200, 225, 255), Rgb8(24, 70, 180), std::pow(up, 0.55));
  const double sun = std::max(0.0, direction.Dot(sun_));
  sky += Rgb8(255, 240, 200) * (std::pow(sun, 600) * 2 + std::pow(sun, 24) * 0.25);
  return sky;
}

inline Colour StillLife::Shade(const Hit& hit, const Vec3& direction, int depth) const {
  constexpr double ShadowBias = 1e-4;
  constexpr double Ambient = 0.22;
  constexpr double ReflectionGain = 1.25;  // makes up for the tint's darkening
  Colour base = hit.Surface.Diffuse;
  if (hit.Surface.Checkered) {
    const bool odd = (int(std::floor(hit.Point.X)) + int(std::floor(hit.Point.Z))) & 1;
    if (odd) base = Rgb8(110, 26, 150);
  }
  const Vec3 lift = hit.Point + hit.Normal * ShadowBias;
  const bool lit = !Nearest(lift, sun_).has_value();
  const double diffuse = lit ? std::max(0.0, hit.Normal.Dot(sun_)) : 0.0;
  const double sky = 0.5 + 0.5 * hit.Normal.Y;  // the open sky lights what faces up
  Colour colour = base * (Ambient * sky + 0.85 * diffuse) * (1 - hit.Surface.Reflect * 0.6);
  const Vec3 mirrored = direction - hit.Normal * (2 * direction.Dot(hit.Normal));
  if (lit && hit.Surface.Shine > 0) {
    const double highlight = std::pow(std::max(0.0, mirrored.Dot(sun_)), hit.Surface.Hardness);
    colour += Rgb8(255, 250, 235) * (highlight * hit.Surface.Shine);
  }
  if (hit.Surface.Reflect > 0 && depth > 0) {
    const double facing = 1 + direction.Dot(hit.Normal);  // more mirror at grazing angles
    const double reflect = Clamp01(hit.Surface.Reflect + (1 - hit.Surface.Reflect) * std::pow(facing, 5) * 0.5);
    // Coloured surfaces tint what they mirror, as polished metal does; the mirrored light
    // keeps their hue, so it stays on their ramp of the palette.
    colour += Trace(lift, mirrored, depth - 1) * base * (reflect * ReflectionGain);
  }
  return colour;
}

inline Colour StillLife::Trace(const Vec3& origin, const Vec3& direction, int depth) const {
  constexpr double HazeStart = 12, HazeEnd = 34;  // the floor fades into the horizon between
  const std::optional<Hit> hit = Nearest(origin, direction);
  if (!hit) return Sky(direction);
  const Colour colour = Shade(*hit, direction, depth);
  const double haze = SmoothStep(HazeStart, HazeEnd, hit->Distance);
  return Mix(colour, Sky(Vec3{direction.X, 0.02, direction.Z}.Unit()), haze);
}

inline Canvas RenderRayTrace(const Palette& palette) {
  constexpr int Samples = 3;            // a side: nine rays a pixel smooth the edges
  constexpr int Bounces = 4;            // mirrors in mirrors
  constexpr double FieldOfView = 0.66;  // half the screen's width at unit distance
  const Vec3 eye{0.4, 2.0, -7.2};
  const CameraFrame camera(eye, Vec3{0, 0.95, 0});
  const StillLife scene;
  return RenderView(palette, Samples, camera, FieldOfView, [&](const Vec3& ray) { return scene.Trace(eye, ray, Bounces); });
}

}  // namespace Pictures
