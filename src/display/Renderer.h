// The picture the display shows, as 32-bit pixels: the one software renderer behind the
// window, its screenshots and the headless host's PNG files, so they all agree pixel for pixel.
//
// Text mode: 80 × 25 cells of 9 × 16 pixels (720 × 400). The VGA's 9-dot character clock
// leaves a ninth column beside each 8-pixel glyph; with line graphics enabled, as the BIOS
// sets up mode 3, characters C0h-DFh repeat their eighth column into it so box drawings join,
// and every other character leaves it in the background colour. Attribute bits 0-3 are the
// foreground colour, 4-6 the background and bit 7 blinks the character (the BIOS leaves the
// attribute controller in blink mode, not in bright-background mode).
//
// Mode 13h: 320 × 200 pixels, each a DAC entry.
#pragma once

#include <cstdint>
#include <vector>

#include "display/DacLevels.h"
#include "display/Display.h"

constexpr int CellWidth = 9;
constexpr int CellHeight = 16;
constexpr int TextFrameWidth = TextColumns * CellWidth;  // 720
constexpr int TextFrameHeight = TextRows * CellHeight;   // 400
constexpr int GraphicsFrameWidth = 320;
constexpr int GraphicsFrameHeight = 200;

// Pixels as 0xAARRGGBB words, alpha always FFh, rows top to bottom.
struct Frame {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

constexpr uint32_t OpaqueAlpha = 0xFF000000;

uint32_t DacColour(const DacEntry& entry);

// The scan lines of the 16-line cell that a cursor shape (CX of int 10h function 01h) lights,
// First to Last inclusive; none (First > Last) when the shape hides the cursor.
struct CursorLines {
  int First = 0;
  int Last = -1;
};
CursorLines CursorScanLines(uint16_t shape);

// Draws `state` into `frame`: the rows that `changes` names, or everything when the changes
// are Full or the frame does not have the mode's size yet.
void RenderDisplay(const DisplayState& state, const DisplayChanges& changes, Frame& frame);
void RenderDisplay(const DisplayState& state, Frame& frame);

// The machine's display as a window would show it at time `ns`.
Frame RenderMachine(int64_t ns);
