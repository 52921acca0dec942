// The big letters of the logo and the cover: sixteen pixels high, eight text rows when drawn
// with the half blocks, with strokes three pixels thick. A letter's cells are shaded row by
// row from a style, and the letters cast a one-pixel extrusion down and to the right.
#pragma once

#include <array>
#include <string_view>

#include "Canvas.h"

namespace art {

constexpr int BigHeight = 16;
constexpr int BigRows = BigHeight / 2;

struct BigGlyph {
  char Key;
  std::array<std::string_view, BigHeight> Rows;
};

// clang-format off
constexpr std::array<BigGlyph, 7> BigGlyphs = {{
  {'Z', {"############", "############", "############", "........####", ".......####.", "......####..",
         ".....####...", "....####....", "...####.....", "..####......", ".####.......", "####........",
         "####........", "############", "############", "############"}},
  {'A', {"..########..", ".##########.", "############", "###......###", "###......###", "###......###",
         "###......###", "############", "############", "############", "###......###", "###......###",
         "###......###", "###......###", "###......###", "###......###"}},
  {'R', {"##########..", "###########.", "############", "###......###", "###......###", "###......###",
         "###.....####", "###########.", "##########..", "###...####..", "###....####.", "###.....####",
         "###......###", "###......###", "###......###", "###......###"}},
  {'P', {"##########..", "###########.", "############", "###......###", "###......###", "###......###",
         "###.....####", "###########.", "##########..", "###.........", "###.........", "###.........",
         "###.........", "###.........", "###.........", "###........."}},
  {'H', {"###......###", "###......###", "###......###", "###......###", "###......###", "###......###",
         "###......###", "############", "############", "############", "###......###", "###......###",
         "###......###", "###......###", "###......###", "###......###"}},
  {'#', {"...###..###.", "...###..###.", "...###..###.", "############", "############", "############",
         "..###..###..", "..###..###..", "..###..###..", "..###..###..", "############", "############",
         "############", ".###..###...", ".###..###...", ".###..###..."}},
  {'2', {"..########..", ".##########.", "############", "###......###", ".........###", ".........###",
         "........####", "...#########", ".##########.", "#########...", "####........", "###.........",
         "###.........", "############", "############", "############"}},
}};
// clang-format on

constexpr int BigGap = 2;  // pixels between letters

inline const BigGlyph& BigGlyphOf(char key) {
  for (const BigGlyph& glyph : BigGlyphs) {
    if (glyph.Key == key) return glyph;
  }
  throw std::out_of_range(std::string("no big glyph for ") + key);
}

inline int BigTextWidth(std::string_view text) {
  int width = 0;
  for (char c : text) width += int(BigGlyphOf(c).Rows[0].size()) + BigGap;
  return text.empty() ? 0 : width - BigGap;
}

// How the letters are shaded: per text row of a letter, the cell where both its pixels are
// set and the colour of a half-filled cell; and the colour of the extrusion.
struct BigStyle {
  std::array<Cell, BigRows> Full;
  std::array<int, BigRows> Half;
  int Extrusion;
};

// The letters' pixels laid out in a row `width` pixels wide, one byte per pixel.
inline std::vector<uint8_t> BigMask(std::string_view text, int width) {
  std::vector<uint8_t> mask(size_t(width * BigHeight), 0);
  int x = 0;
  for (char c : text) {
    const BigGlyph& glyph = BigGlyphOf(c);
    const int w = int(glyph.Rows[0].size());
    for (int y = 0; y < BigHeight; ++y) {
      for (int i = 0; i < w; ++i) {
        if (glyph.Rows[size_t(y)][size_t(i)] == '#' && x + i < width) mask[size_t(y * width + x + i)] = 1;
      }
    }
    x += w + BigGap;
  }
  return mask;
}

// Draws `text` with its top left at (column, row); the extrusion reaches one column further
// right and half a row further down.
inline void DrawBigText(Canvas& canvas, int column, int row, std::string_view text, const BigStyle& style) {
  const int width = BigTextWidth(text) + 1;
  const std::vector<uint8_t> mask = BigMask(text, width);
  auto set = [&](int x, int y) { return x >= 0 && y >= 0 && x < width && y < BigHeight && mask[size_t(y * width + x)]; };
  for (int cy = 0; cy <= BigRows; ++cy) {
    for (int x = 0; x < width; ++x) {
      const int top = cy * 2, bottom = top + 1;
      const int r = std::min(cy, BigRows - 1);
      if (set(x, top) && set(x, bottom)) {
        canvas.Put(column + x, row + cy, style.Full[size_t(r)].Char, style.Full[size_t(r)].Attribute);
        continue;
      }
      auto colour = [&](int y) { return set(x, y) ? style.Half[size_t(r)] : set(x - 1, y - 1) ? style.Extrusion : NoPixel; };
      if (!Canvas::Inside(column + x, row + cy)) continue;
      canvas.At(column + x, row + cy) = HalfBlockCell(colour(top), colour(bottom), canvas.At(column + x, row + cy));
    }
  }
}

}  // namespace art
