/*
 * Scales a picture in two separable steps. SharpTaps works out, for one axis, which two source
 * pixels each destination pixel mixes and how much. DestinationLines uses the vertical taps to
 * find the lines a changed source range touches, and ScaleLines draws those lines from both sets
 * of taps. The taps must come from the same sizes as the picture drawn, since ScaleLines checks no
 * index.
 */
#include "hosts/window/SharpScale.h"

#include <algorithm>
#include <cstring>

namespace {

// Whole multiples beyond this gain nothing visible.
constexpr int MaxMultiple = 8;
constexpr int FullWeight = 256;

uint32_t Blend(uint32_t a, uint32_t b, int weight) {
  if (weight == 0) return a;
  const uint32_t keep = uint32_t(FullWeight - weight), take = uint32_t(weight);
  // Red and blue share one multiplication: each has eight free bits above it, and the weights add
  // up to 256, so neither spills into the other.
  const uint32_t redBlue = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * take) >> 8) & 0xFF00FFu;
  const uint32_t green = (((a & 0x00FF00u) * keep + (b & 0x00FF00u) * take) >> 8) & 0x00FF00u;
  return 0xFF000000u | redBlue | green;
}

}  // namespace

std::vector<ScaleTap> SharpTaps(int sourceSize, int destinationSize) {
  std::vector<ScaleTap> taps(size_t(std::max(destinationSize, 0)));
  if (sourceSize <= 0 || destinationSize <= 0) return taps;
  // Rounded up, so the enlarged picture is at least as large as the destination until the cap. For
  // 2 pixels onto 3 the multiple is 2: the outer pixels copy sources 0 and 1, and the middle one,
  // at 384, mixes both with weight 384 - 256 = 128.
  const int multiple = std::clamp((destinationSize + sourceSize - 1) / sourceSize, 1, MaxMultiple);
  const int64_t enlarged = int64_t(sourceSize) * multiple;
  for (int d = 0; d < destinationSize; ++d) {
    // The destination pixel's centre in the enlarged picture, in 1/256ths of its pixels,
    // less half a pixel: where linear filtering between the two nearest centres samples.
    const int64_t at = std::max<int64_t>(((2 * d + 1) * enlarged * FullWeight) / (2 * int64_t(destinationSize)) -
                                             FullWeight / 2, 0);
    const int64_t pixel = at / FullWeight;
    const int64_t next = std::min<int64_t>(pixel + 1, enlarged - 1);
    ScaleTap& tap = taps[size_t(d)];
    tap.First = int(pixel / multiple);
    tap.Second = int(next / multiple);
    tap.Weight = tap.First == tap.Second ? 0 : int(at % FullWeight);
    // A second pixel of no weight must not count as read, or DestinationLines would redraw lines
    // that cannot change.
    if (tap.Weight == 0) tap.Second = tap.First;
  }
  return taps;
}

LineSpan DestinationLines(const std::vector<ScaleTap>& taps, int sourceFirst, int sourceEnd) {
  LineSpan span{0, 0};
  bool found = false;
  for (int d = 0; d < int(taps.size()); ++d) {
    const ScaleTap& tap = taps[size_t(d)];
    const bool reads = (tap.First >= sourceFirst && tap.First < sourceEnd) ||
                       (tap.Second >= sourceFirst && tap.Second < sourceEnd);
    if (!reads) continue;
    if (!found) span.First = d;
    span.End = d + 1;
    found = true;
  }
  return span;
}

void ScaleLines(const uint32_t* source, int sourceWidth, const std::vector<ScaleTap>& across,
                const std::vector<ScaleTap>& down, LineSpan span, uint32_t* destination, int destinationPitch) {
  const int width = int(across.size());
  const bool sameWidth = width == sourceWidth;
  for (int y = span.First; y < span.End; ++y) {
    const ScaleTap& row = down[size_t(y)];
    const uint32_t* upper = source + size_t(row.First) * size_t(sourceWidth);
    const uint32_t* lower = source + size_t(row.Second) * size_t(sourceWidth);
    // The pitch is in bytes and may exceed the picture's width, so lines are stepped through a
    // byte pointer.
    uint32_t* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(destination) + size_t(y) * size_t(destinationPitch));
    // Equal widths give taps that map each column to itself, so `across` can be skipped.
    if (sameWidth && row.Weight == 0) {
      std::memcpy(out, upper, size_t(width) * sizeof(uint32_t));
    } else if (sameWidth) {
      for (int x = 0; x < width; ++x) out[x] = Blend(upper[x], lower[x], row.Weight);
    } else {
      for (int x = 0; x < width; ++x) {
        const ScaleTap& column = across[size_t(x)];
        const uint32_t top = Blend(upper[column.First], upper[column.Second], column.Weight);
        const uint32_t bottom = Blend(lower[column.First], lower[column.Second], column.Weight);
        out[x] = Blend(top, bottom, row.Weight);
      }
    }
  }
}
