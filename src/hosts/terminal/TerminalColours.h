// The machine's colours as a terminal shows them. The DAC holds six-bit levels; a terminal
// takes eight-bit ones, either directly (24-bit colour) or as the nearest entry of the
// 256-colour palette that xterm made the common one: a 6 × 6 × 6 cube from index 16 and a
// 24-step grey ramp from 232. The first 16 entries are left alone, as terminal themes
// redefine them.
#pragma once

#include <array>
#include <cstdint>

#include "pc/Machine.h"

struct Rgb {
  uint8_t Red = 0, Green = 0, Blue = 0;
  bool operator==(const Rgb&) const = default;
};

enum class ColourDepth { TrueColour, Xterm256 };

// The depth a terminal announces through COLORTERM ("truecolor" or "24bit"; null when unset).
ColourDepth ColourDepthOf(const char* colorTerm);

// A DAC entry at eight bits per component, scaled as the window shows it.
Rgb RgbOf(const DacEntry& entry);

// What text colour `colour` (0-15) shows: its DAC entry through the attribute palette.
Rgb TextColour(const std::array<DacEntry, DacEntries>& dac, uint8_t colour);

constexpr int FirstXtermCubeColour = 16;
constexpr int XtermColours = 256;

// The colour of a palette entry from 16 to 255 as xterm defines it.
Rgb XtermColour(int index);

// The entry from 16 to 255 nearest to `colour` in RGB distance; of equally near entries,
// the lowest.
uint8_t NearestXtermColour(Rgb colour);
