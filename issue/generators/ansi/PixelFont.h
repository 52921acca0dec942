// A small capital letter font of square pixels, six pixels high, for headings three rows
// tall when drawn with the half blocks. Letters are five pixels wide except where a narrower
// shape reads better; a letter space is one pixel.
#pragma once

#include <array>
#include <string_view>

#include "Canvas.h"

namespace art {

constexpr int FontHeight = 6;

struct PixelGlyph {
  char Key;
  std::array<std::string_view, FontHeight> Rows;
};

// clang-format off
constexpr std::array<PixelGlyph, 46> FontGlyphs = {{
  {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#"}},
  {'B', {"####.", "#...#", "####.", "#...#", "#...#", "####."}},
  {'C', {".####", "#....", "#....", "#....", "#....", ".####"}},
  {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "####."}},
  {'E', {"#####", "#....", "####.", "#....", "#....", "#####"}},
  {'F', {"#####", "#....", "####.", "#....", "#....", "#...."}},
  {'G', {".####", "#....", "#..##", "#...#", "#...#", ".###."}},
  {'H', {"#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
  {'I', {"###", ".#.", ".#.", ".#.", ".#.", "###"}},
  {'J', {"....#", "....#", "....#", "....#", "#...#", ".###."}},
  {'K', {"#...#", "#..#.", "###..", "#..#.", "#...#", "#...#"}},
  {'L', {"#....", "#....", "#....", "#....", "#....", "#####"}},
  {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#", "#...#"}},
  {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
  {'O', {".###.", "#...#", "#...#", "#...#", "#...#", ".###."}},
  {'P', {"####.", "#...#", "#...#", "####.", "#....", "#...."}},
  {'Q', {".###.", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
  {'R', {"####.", "#...#", "#...#", "####.", "#..#.", "#...#"}},
  {'S', {".####", "#....", ".###.", "....#", "....#", "####."}},
  {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#.."}},
  {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
  {'V', {"#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
  {'W', {"#...#", "#...#", "#...#", "#.#.#", "##.##", "#...#"}},
  {'X', {"#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
  {'Y', {"#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
  {'Z', {"#####", "...#.", "..#..", ".#...", "#....", "#####"}},
  {'0', {".###.", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
  {'1', {".#.", "##.", ".#.", ".#.", ".#.", "###"}},
  {'2', {".###.", "#...#", "...#.", "..#..", ".#...", "#####"}},
  {'3', {"####.", "....#", ".###.", "....#", "....#", "####."}},
  {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#."}},
  {'5', {"#####", "#....", "####.", "....#", "....#", "####."}},
  {'6', {".###.", "#....", "####.", "#...#", "#...#", ".###."}},
  {'7', {"#####", "....#", "...#.", "..#..", "..#..", "..#.."}},
  {'8', {".###.", "#...#", ".###.", "#...#", "#...#", ".###."}},
  {'9', {".###.", "#...#", "#...#", ".####", "....#", ".###."}},
  {' ', {"...", "...", "...", "...", "...", "..."}},
  {'!', {"#", "#", "#", "#", ".", "#"}},
  {'.', {".", ".", ".", ".", ".", "#"}},
  {',', {"..", "..", "..", "..", ".#", "#."}},
  {':', {".", "#", ".", ".", "#", "."}},
  {'-', {"....", "....", "####", "....", "....", "...."}},
  {'\'', {"#", "#", ".", ".", ".", "."}},
  {'#', {".#.#.", "#####", ".#.#.", ".#.#.", "#####", ".#.#."}},
  {'/', {"....#", "...#.", "..#..", "..#..", ".#...", "#...."}},
  {'&', {".##..", "#..#.", ".##..", "#.#.#", "#..#.", ".##.#"}},
}};
// clang-format on

inline const PixelGlyph& GlyphOf(char key) {
  for (const PixelGlyph& glyph : FontGlyphs) {
    if (glyph.Key == key) return glyph;
  }
  throw std::out_of_range(std::string("no pixel glyph for ") + key);
}

// Each pixel row of the letters gets its own colour: a heading shaded from top to bottom.
using RowColours = std::array<int, FontHeight>;

// Width in pixels, with one pixel between letters and every pixel `scale` pixels wide.
inline int PixelTextWidth(std::string_view text, int scale = 1) {
  int width = 0;
  for (char c : text) width += (int(GlyphOf(c).Rows[0].size()) + 1) * scale;
  return text.empty() ? 0 : width - scale;
}

inline int DrawPixelText(PixelImage& image, int x, int y, std::string_view text, const RowColours& colours,
                         int scale = 1) {
  for (char c : text) {
    const PixelGlyph& glyph = GlyphOf(c);
    const int width = int(glyph.Rows[0].size());
    for (int row = 0; row < FontHeight; ++row) {
      for (int column = 0; column < width; ++column) {
        if (glyph.Rows[size_t(row)][size_t(column)] != '#') continue;
        for (int s = 0; s < scale; ++s) image.Set(x + column * scale + s, y + row, colours[size_t(row)]);
      }
    }
    x += (width + 1) * scale;
  }
  return x - scale;
}

// A heading centred between two columns of the canvas, its top on the given text row.
inline void DrawHeading(Canvas& canvas, int row, std::string_view text, const RowColours& colours, int scale = 1,
                        int left = 1, int right = Columns) {
  PixelImage image(Columns, FontHeight);
  const int width = PixelTextWidth(text, scale);
  DrawPixelText(image, left - 1 + (right - left + 1 - width) / 2, 0, text, colours, scale);
  DrawPixels(canvas, image, 1, row);
}

}  // namespace art
