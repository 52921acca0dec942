// Scaling the frame to the window on the CPU, as the window's software path draws it: the
// frame is enlarged by whole multiples without filtering, then the last step is scaled
// smoothly, so that pixels stay sharp and even at any window size (the renderer path does the
// same with a prescaled texture). Only the destination lines that changed source lines reach
// are drawn, so a blinking cursor costs a row of cells, not the frame.
#pragma once

#include <cstdint>
#include <vector>

// One destination pixel's two source pixels along an axis, and the weight of the second
// (0-256).
struct ScaleTap {
  int First = 0, Second = 0;
  int Weight = 0;
};

// The taps of every destination pixel when `sourceSize` pixels cover `destinationSize`.
std::vector<ScaleTap> SharpTaps(int sourceSize, int destinationSize);

// The destination lines [First, End) whose taps read any source line in
// [sourceFirst, sourceEnd).
struct LineSpan {
  int First = 0, End = 0;
};
LineSpan DestinationLines(const std::vector<ScaleTap>& taps, int sourceFirst, int sourceEnd);

// Draws destination lines [span.First, span.End) of the scaled picture: `source` is
// `sourceWidth` wide, 0xAARRGGBB; `destination` points at the picture's top left corner in a
// 32-bit surface of `destinationPitch` bytes a line.
void ScaleLines(const uint32_t* source, int sourceWidth, const std::vector<ScaleTap>& across,
                const std::vector<ScaleTap>& down, LineSpan span, uint32_t* destination, int destinationPitch);
