// A view down a metal tunnel: rays cast into a cylinder from a point off its axis, its wall
// plated in bevelled blue panels that twist slowly, with rings of magenta light every few
// sections. The viewer's lamp and the rings light it; the far end sinks into darkness.
#pragma once

#include <cmath>

#include "Canvas.h"
#include "SharedPalette.h"
#include "Vec3.h"
#include "View.h"

namespace Pictures {

struct TunnelWall {
  double Around = 0;  // in panels, round the wall
  double Along = 0;   // in panels, down the tunnel
  double Depth = 0;   // distance down the tunnel, in radii
};

// Where a ray from `eye` (inside the unit cylinder round the z axis) meets its wall.
inline TunnelWall HitTunnel(const Vec3& eye, const Vec3& direction) {
  constexpr int Panels = 16;            // round the wall
  constexpr double PanelLength = 0.75;  // in radii
  constexpr double Twist = 0.06;        // panels of turn per panel along
  const double a = direction.X * direction.X + direction.Y * direction.Y;
  const double b = 2 * (eye.X * direction.X + eye.Y * direction.Y);
  const double c = eye.X * eye.X + eye.Y * eye.Y - 1;
  const double t = (-b + std::sqrt(b * b - 4 * a * c)) / (2 * a);  // the far root: the eye is inside
  const Vec3 p = eye + direction * t;
  TunnelWall wall;
  wall.Depth = p.Z;
  wall.Along = p.Z / PanelLength;
  wall.Around = (std::atan2(p.Y, p.X) / (2 * Pi) + 0.5) * Panels + wall.Along * Twist;
  return wall;
}

inline Colour ShadeTunnel(const TunnelWall& wall) {
  constexpr int RingEvery = 4;       // sections between rings of light
  constexpr double Groove = 0.05;    // of a panel, dark between the plates
  constexpr double Bevel = 0.16;     // of a panel, the slanted rim of a plate
  constexpr double LampReach = 7.0;  // radii down the tunnel the lamp lights well
  const double u = Fraction(wall.Around), v = Fraction(wall.Along);
  const int section = int(std::floor(wall.Along));
  const double fog = std::exp(-wall.Depth / LampReach);
  // Rings glow on their own, with a halo spilling onto the plates beside them.
  const double ringDistance = std::fabs(Fraction(wall.Along / RingEvery + 0.5) - 0.5) * RingEvery;
  const double halo = std::exp(-ringDistance * 2.2) * std::exp(-wall.Depth / 16);
  if (section % RingEvery == 0 && v > 0.2 && v < 0.8) {
    const double core = 1 - std::fabs(v - 0.5) / 0.3;
    return Mix(Rgb8(110, 20, 150), Rgb8(255, 200, 250), core * core) * (0.35 + 0.65 * std::exp(-wall.Depth / 22));
  }
  const double edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
  Colour plate = Rgb8(56, 124, 220);
  if (edge < Groove) {
    plate = Rgb8(6, 8, 24);
  } else if (edge < Bevel) {
    const bool lit = (u < 0.5 && u < std::min(v, 1 - v)) || (v < 0.5 && v < std::min(u, 1 - u));
    plate = plate * (lit ? 1.45 : 0.5);  // rims facing the lamp catch it
  } else {
    const double rivet = std::hypot(u - 0.5, v - 0.5) < 0.07 ? 1.3 : 1.0;
    const int panel = int(std::floor(wall.Around));
    const double tone = ((panel + section) % 3 == 0) ? 0.78 : 1.0;  // not every plate alike
    plate = plate * (0.8 + 0.2 * std::sin(u * Pi)) * rivet * tone;
  }
  return plate * fog + Rgb8(220, 70, 200) * (halo * 0.55);
}

inline Canvas RenderTunnel(const Palette& palette) {
  constexpr int Samples = 3;          // a side, for clean panel edges far down the tunnel
  constexpr double HalfWidth = 0.78;  // of the view at unit distance: a wide lens
  const Vec3 eye{0.28, -0.16, 0};
  const CameraFrame camera(eye, Vec3{0.05, 0.02, 6});
  return RenderView(palette, Samples, camera, HalfWidth, [&](const Vec3& ray) { return ShadeTunnel(HitTunnel(eye, ray)); });
}

}  // namespace Pictures
