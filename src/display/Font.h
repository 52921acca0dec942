// The character generator of the text modes: the 8 × 16 glyphs of code page 437, one byte
// a scan line with bit 7 the leftmost pixel. The table is made at build time from a console
// font (see tools/font-table.cpp).
#pragma once

#include <array>
#include <cstdint>

constexpr int GlyphCount = 256;
constexpr int GlyphWidth = 8;
constexpr int GlyphHeight = 16;

using Glyph = std::array<uint8_t, GlyphHeight>;

extern const std::array<Glyph, GlyphCount> Font8x16;
