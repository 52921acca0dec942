// make-icon: the desktop icon, a square cut from the intro picture and scaled to an icon size.
//
// usage: make-icon PICTURE.png LEFT TOP SIDE SIZE OUTPUT.png
//
// The square of SIDE pixels at (LEFT, TOP) is resampled to SIZE x SIZE by area: each icon pixel
// is the average of the picture pixels it covers, weighted by how much of each it covers. A
// whole-number enlargement of the picture's pixel art so keeps its hard edges, and a reduction
// keeps its colours instead of picking every other pixel.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/Png.h"

namespace {

constexpr int MaxIconSize = 1024;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "make-icon: %s\n", message.c_str());
  std::exit(1);
}

int Number(const char* text, const char* what) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || value < 0 || value > MaxIconSize * 4) {
    Fail(std::string(what) + " must be a whole number from 0 to " + std::to_string(MaxIconSize * 4) + ", not \"" +
         text + "\"");
  }
  return int(value);
}

// How much of the source span [from, from + 1) the destination pixel's span [start, end) covers.
double Overlap(double start, double end, int from) {
  return std::max(0.0, std::min(end, double(from + 1)) - std::max(start, double(from)));
}

Frame Resample(const Frame& picture, int left, int top, int side, int size) {
  Frame icon{size, size, std::vector<uint32_t>(size_t(size) * size_t(size))};
  const double scale = double(side) / size;
  for (int y = 0; y < size; ++y) {
    const double y0 = top + y * scale, y1 = y0 + scale;
    for (int x = 0; x < size; ++x) {
      const double x0 = left + x * scale, x1 = x0 + scale;
      double sum[3] = {0, 0, 0};
      for (int sy = int(std::floor(y0)); sy < std::min(int(std::ceil(y1)), top + side); ++sy) {
        for (int sx = int(std::floor(x0)); sx < std::min(int(std::ceil(x1)), left + side); ++sx) {
          const double weight = Overlap(y0, y1, sy) * Overlap(x0, x1, sx);
          const uint32_t pixel = picture.At(sx, sy);
          for (int c = 0; c < 3; ++c) sum[c] += weight * double(pixel >> (16 - 8 * c) & 0xFF);
        }
      }
      uint32_t pixel = OpaqueAlpha;
      for (int c = 0; c < 3; ++c) pixel |= uint32_t(std::lround(sum[c] / (scale * scale))) << (16 - 8 * c);
      icon.Pixels[size_t(y) * size_t(size) + size_t(x)] = pixel;
    }
  }
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) Fail("usage: make-icon PICTURE.png LEFT TOP SIDE SIZE OUTPUT.png");
  Frame picture;
  std::string error;
  if (!ReadFramePng(argv[1], picture, error)) Fail(error);
  const int left = Number(argv[2], "LEFT"), top = Number(argv[3], "TOP"), side = Number(argv[4], "SIDE");
  const int size = Number(argv[5], "SIZE");
  if (side == 0 || left + side > picture.Width || top + side > picture.Height) {
    Fail("the square of " + std::to_string(side) + " at " + std::to_string(left) + ", " + std::to_string(top) +
         " does not fit in the " + std::to_string(picture.Width) + " x " + std::to_string(picture.Height) +
         " picture " + argv[1]);
  }
  if (size == 0 || size > MaxIconSize) Fail("SIZE must be from 1 to " + std::to_string(MaxIconSize));
  if (!WriteFramePng(argv[6], Resample(picture, left, top, side, size), error)) Fail(error);
  return 0;
}
