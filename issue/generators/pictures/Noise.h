// Gradient noise and its fractal sums, for terrain, clouds and nebulae. Lattice gradients
// come from a hash of the cell and a seed rather than a shuffled table, so any seed gives
// another, equally smooth field.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "Canvas.h"

namespace Pictures {

inline uint32_t HashCell(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  return h ^ (h >> 15);
}

// Unit vectors evenly round the circle; a corner's hash picks one. A table saves the
// sine and cosine a corner, which the terrain's million samples would feel.
constexpr int GradientDirections = 256;
struct GradientTable {
  std::array<double, GradientDirections> X{}, Y{};
  GradientTable() {
    for (int i = 0; i < GradientDirections; ++i) {
      X[size_t(i)] = std::cos(2 * Pi * i / GradientDirections);
      Y[size_t(i)] = std::sin(2 * Pi * i / GradientDirections);
    }
  }
};

// The dot product of the cell corner's unit gradient with the offset to it.
inline double CornerGradient(int x, int y, uint32_t seed, double dx, double dy) {
  static const GradientTable Table;
  const size_t direction = HashCell(x, y, seed) % GradientDirections;
  return Table.X[direction] * dx + Table.Y[direction] * dy;
}

// Roughly -0.7 to 0.7, zero at every lattice point.
inline double GradientNoise(double x, double y, uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = int(fx), iy = int(fy);
  const double dx = x - fx, dy = y - fy;
  const double u = dx * dx * dx * (dx * (dx * 6 - 15) + 10);  // quintic fade: no creases
  const double v = dy * dy * dy * (dy * (dy * 6 - 15) + 10);
  const double a = CornerGradient(ix, iy, seed, dx, dy);
  const double b = CornerGradient(ix + 1, iy, seed, dx - 1, dy);
  const double c = CornerGradient(ix, iy + 1, seed, dx, dy - 1);
  const double d = CornerGradient(ix + 1, iy + 1, seed, dx - 1, dy - 1);
  return Mix(Mix(a, b, u), Mix(c, d, u), v);
}

// Octaves of halving amplitude and doubling frequency, each with its own seed and turned
// a little so that lattice lines of the octaves do not line up.
inline double FractalNoise(double x, double y, int octaves, uint32_t seed, double gain = 0.5) {
  constexpr double Lacunarity = 2.03;  // not exactly 2, for the same reason
  double sum = 0, amplitude = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * GradientNoise(x, y, seed + uint32_t(o) * 101u);
    norm += amplitude;
    amplitude *= gain;
    const double rx = x * 0.8 - y * 0.6, ry = x * 0.6 + y * 0.8;
    x = rx * Lacunarity + 17.1;
    y = ry * Lacunarity + 3.7;
  }
  return sum / norm;
}

// Sharp crests instead of round hills: the absolute value folded over.
inline double RidgedNoise(double x, double y, int octaves, uint32_t seed) {
  constexpr double Lacunarity = 2.03;
  double sum = 0, amplitude = 1, norm = 0, weight = 1;
  for (int o = 0; o < octaves; ++o) {
    double n = 1 - std::fabs(GradientNoise(x, y, seed + uint32_t(o) * 131u) * 1.4);
    n *= n * weight;
    weight = Clamp01(n * 1.5);  // detail grows on the crests, valleys stay smooth
    sum += amplitude * n;
    norm += amplitude;
    amplitude *= 0.5;
    const double rx = x * 0.8 - y * 0.6, ry = x * 0.6 + y * 0.8;
    x = rx * Lacunarity + 11.3;
    y = ry * Lacunarity + 5.9;
  }
  return sum / norm;
}

}  // namespace Pictures
