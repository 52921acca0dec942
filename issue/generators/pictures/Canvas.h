// What every picture generator of the issue shares: the 320 x 200 canvas of palette
// indexes, colours in floating point, a seeded random source and ordered dithering.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Pictures {

constexpr int CanvasWidth = 320;   // the graphics mode's width
constexpr int CanvasHeight = 200;  // and height
constexpr int CanvasPixels = CanvasWidth * CanvasHeight;
constexpr double Pi = 3.14159265358979323846;

// One picture as the reader shows it: a palette index a pixel, row by row.
struct Canvas {
  std::vector<uint8_t> Pixels = std::vector<uint8_t>(CanvasPixels, 0);

  uint8_t& At(int x, int y) { return Pixels[size_t(y * CanvasWidth + x)]; }
  uint8_t At(int x, int y) const { return Pixels[size_t(y * CanvasWidth + x)]; }
};

// A colour with components from 0 to 1 (more while light is being added up).
struct Colour {
  double R = 0, G = 0, B = 0;

  Colour operator+(const Colour& o) const { return {R + o.R, G + o.G, B + o.B}; }
  Colour operator-(const Colour& o) const { return {R - o.R, G - o.G, B - o.B}; }
  Colour operator*(const Colour& o) const { return {R * o.R, G * o.G, B * o.B}; }
  Colour operator*(double k) const { return {R * k, G * k, B * k}; }
  Colour& operator+=(const Colour& o) { return *this = *this + o; }
};

// Eight-bit notation keeps the colour choices of the generators readable.
constexpr Colour Rgb8(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

inline double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
inline double Mix(double a, double b, double t) { return a + (b - a) * t; }
inline Colour Mix(const Colour& a, const Colour& b, double t) { return a + (b - a) * t; }
inline double SmoothStep(double edge0, double edge1, double v) {
  const double t = Clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}
inline double Fraction(double v) { return v - std::floor(v); }

// A small, fixed generator (splitmix64): the same seed gives the same picture on every
// machine, which the library's distributions do not promise.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1), 53 bits
  int Below(int n) { return int(Next() % uint64_t(n)); }

 private:
  uint64_t state_;
};

// The 8 x 8 Bayer matrix as thresholds in (0, 1): a regular pattern dithers gradients
// without the crawling noise error diffusion leaves in flat areas.
inline double BayerThreshold(int x, int y) {
  static constexpr std::array<uint8_t, 64> Matrix = {0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26,
                                                     12, 44, 4,  36, 14, 46, 6,  38, 60, 28, 52, 20, 62, 30, 54, 22,
                                                     3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27, 49, 17, 57, 25,
                                                     15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};
  return (Matrix[size_t((y & 7) * 8 + (x & 7))] + 0.5) / 64.0;
}

}  // namespace Pictures
