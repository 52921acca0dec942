// Large letters from the 8 x 16 console font: the glyphs are doubled twice by the
// edge-following pixel doubling, which turns their stair-steps into straight slopes, and
// then resampled smoothly to any size and cut at half coverage, giving clean outlines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Inflate.h"

namespace Pictures {

constexpr const char* ConsoleFontPath = "/usr/share/consolefonts/default8x16.psf.gz";
constexpr int GlyphWidth = 8, GlyphHeight = 16;
constexpr int GlyphCount = 256;
constexpr std::array<uint8_t, 2> Psf1Magic = {0x36, 0x04};
constexpr int Psf1HeaderBytes = 4;  // magic, mode, height

struct ConsoleFont {
  std::array<std::array<uint8_t, GlyphHeight>, GlyphCount> Glyphs{};  // a byte a row, bit 7 leftmost

  bool Pixel(uint8_t glyph, int x, int y) const { return (Glyphs[glyph][size_t(y)] >> (7 - x)) & 1; }
};

// A PSF1 font of 256 glyphs, 16 rows high; a Unicode table after them is not needed.
inline bool LoadConsoleFont(const std::string& path, ConsoleFont& font, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadGzipFile(path, bytes, error)) return false;
  const bool ok = bytes.size() >= size_t(Psf1HeaderBytes + GlyphCount * GlyphHeight) && bytes[0] == Psf1Magic[0] &&
                  bytes[1] == Psf1Magic[1] && bytes[3] == GlyphHeight;
  if (!ok) {
    error = path + ": not an 8 x 16 PSF1 font";
    return false;
  }
  for (size_t g = 0; g < font.Glyphs.size(); ++g) {
    for (size_t row = 0; row < GlyphHeight; ++row) font.Glyphs[g][row] = bytes[Psf1HeaderBytes + g * GlyphHeight + row];
  }
  return true;
}

// A grey map of coverage from 0 to 1.
struct Bitmap {
  int Width = 0, Height = 0;
  std::vector<float> Values;

  Bitmap(int width, int height) : Width(width), Height(height), Values(size_t(width) * height, 0.0f) {}
  float At(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
    return Values[size_t(y * Width + x)];
  }
  void Set(int x, int y, float v) { Values[size_t(y * Width + x)] = v; }
};

// The edge-following doubling: a corner of a pixel takes its neighbours' value where two
// of them agree and the other two do not, which fills in the steps of diagonals.
inline Bitmap DoublePixels(const Bitmap& source) {
  Bitmap out(source.Width * 2, source.Height * 2);
  for (int y = 0; y < source.Height; ++y) {
    for (int x = 0; x < source.Width; ++x) {
      const float p = source.At(x, y), a = source.At(x, y - 1), b = source.At(x + 1, y);
      const float c = source.At(x - 1, y), d = source.At(x, y + 1);
      out.Set(2 * x, 2 * y, (c == a && c != d && a != b) ? a : p);
      out.Set(2 * x + 1, 2 * y, (a == b && a != c && b != d) ? b : p);
      out.Set(2 * x, 2 * y + 1, (d == c && d != b && c != a) ? c : p);
      out.Set(2 * x + 1, 2 * y + 1, (b == d && b != a && d != c) ? d : p);
    }
  }
  return out;
}

inline float SampleBilinear(const Bitmap& bitmap, double x, double y) {
  const int ix = int(std::floor(x)), iy = int(std::floor(y));
  const double fx = x - ix, fy = y - iy;
  const double top = Mix(bitmap.At(ix, iy), bitmap.At(ix + 1, iy), fx);
  const double bottom = Mix(bitmap.At(ix, iy + 1), bitmap.At(ix + 1, iy + 1), fx);
  return float(Mix(top, bottom, fy));
}

// Which screen pixels a line of text covers.
struct TextMask {
  std::vector<uint8_t> Inside = std::vector<uint8_t>(CanvasPixels, 0);
  int Top = 0, Bottom = 0;  // the rows of the capitals, for shading

  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < CanvasWidth && y < CanvasHeight && Inside[size_t(y * CanvasWidth + x)];
  }
};

// Glyph rows 2 to 11 hold the capitals, 12 to 14 the descenders.
constexpr int CapitalTopRow = 2, CapitalBottomRow = 11, DescenderBottomRow = 14;

// The columns a glyph inks, first and last; none for a blank one.
struct InkColumns {
  int First = GlyphWidth, Last = -1;
  bool Blank() const { return Last < First; }
};

inline InkColumns GlyphInk(const ConsoleFont& font, uint8_t glyph) {
  InkColumns ink;
  for (int y = CapitalTopRow; y <= DescenderBottomRow; ++y) {
    for (int x = 0; x < GlyphWidth; ++x) {
      if (font.Pixel(glyph, x, y)) ink.First = std::min(ink.First, x), ink.Last = std::max(ink.Last, x);
    }
  }
  return ink;
}

// The text as a bitmap of font pixels, set proportionally: each glyph as wide as its ink
// and `gap` blank columns between glyphs, so a narrow "i" leaves no hole in a word.
inline Bitmap SetProportionally(const ConsoleFont& font, const std::string& text, int gap, int margin, int& inkWidth) {
  constexpr int SpaceWidth = 4;  // font pixels, for a blank glyph
  const int rows = DescenderBottomRow - CapitalTopRow + 1;
  std::vector<InkColumns> inks;
  int width = 0;
  for (char c : text) {
    inks.push_back(GlyphInk(font, uint8_t(c)));
    width += (inks.back().Blank() ? SpaceWidth : inks.back().Last - inks.back().First + 1) + gap;
  }
  inkWidth = width - gap;
  Bitmap source(inkWidth + 2 * margin, rows + 2 * margin);
  int pen = margin;
  for (size_t i = 0; i < text.size(); ++i) {
    if (inks[i].Blank()) {
      pen += SpaceWidth + gap;
      continue;
    }
    for (int y = 0; y < rows; ++y) {
      for (int x = inks[i].First; x <= inks[i].Last; ++x) {
        if (font.Pixel(uint8_t(text[i]), x, y + CapitalTopRow)) source.Set(pen + x - inks[i].First, margin + y, 1);
      }
    }
    pen += inks[i].Last - inks[i].First + 1 + gap;
  }
  return source;
}

// `text` centred on the screen, its capitals' top at screen row `top`, each font pixel
// `scale` screen pixels.
inline TextMask LayOutText(const ConsoleFont& font, const std::string& text, int top, double scale) {
  constexpr int Margin = 2;      // font pixels of blank round the text, for the doubling
  constexpr int LetterGap = 1;   // font pixels between letters, as the font sets its widest
  constexpr double Doubled = 4;  // the two doublings
  int inkWidth = 0;
  const Bitmap smooth = DoublePixels(DoublePixels(SetProportionally(font, text, LetterGap, Margin, inkWidth)));
  const double left = (CanvasWidth - inkWidth * scale) / 2;
  TextMask mask;
  mask.Top = top;
  mask.Bottom = top + int((CapitalBottomRow - CapitalTopRow + 1) * scale);
  for (int y = 0; y < CanvasHeight; ++y) {
    for (int x = 0; x < CanvasWidth; ++x) {
      const double fx = ((x + 0.5 - left) / scale + Margin) * Doubled - 0.5;
      const double fy = ((y + 0.5 - top) / scale + Margin) * Doubled - 0.5;
      if (SampleBilinear(smooth, fx, fy) >= 0.5f) mask.Inside[size_t(y * CanvasWidth + x)] = 1;
    }
  }
  return mask;
}

}  // namespace Pictures
