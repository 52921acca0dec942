// The 8 x 8 glyphs the VGA BIOS writes text with in mode 13h, in code page 437 order;
// generated at build time from a console font (tools/font-table.cpp).
#pragma once

#include <array>
#include <cstdint>

constexpr int GraphicsGlyphSize = 8;  // 8 x 8 pixels, one byte a row, bit 7 leftmost

extern const std::array<std::array<uint8_t, GraphicsGlyphSize>, 256> Font8x8;
