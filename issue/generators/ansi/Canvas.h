// The picture an ANSI screen is meant to leave on the reader's text screen: 80 columns by 24
// rows of code page 437 characters with their attribute bytes. The screens are drawn here
// first and only then encoded as escape sequences, so that the encoding can be checked cell
// by cell against what the reader's interpreter makes of it.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "screens/Colours.h"
#include "texttables/Cp437.h"

namespace art {

// Row 25 belongs to the show's "Hit a Key" prompt, so a screen has one row less.
constexpr int Columns = 80;
constexpr int Rows = 24;

constexpr uint8_t Attr(int foreground, int background = Black, bool blink = false) {
  return uint8_t((foreground & 0x0F) | ((background & 0x07) << 4) | (blink ? 0x80 : 0));
}
constexpr int ForegroundOf(uint8_t attribute) { return attribute & 0x0F; }
constexpr int BackgroundOf(uint8_t attribute) { return (attribute >> 4) & 0x07; }
constexpr bool IsBright(int colour) { return colour >= DarkGrey; }

// Code page 437 codes the pictures are built from.
constexpr uint8_t Blank = 0x20;
constexpr uint8_t LightShade = 0xB0, MediumShade = 0xB1, DarkShade = 0xB2;
constexpr uint8_t FullBlock = 0xDB, LowerHalf = 0xDC, LeftHalf = 0xDD, RightHalf = 0xDE, UpperHalf = 0xDF;
constexpr uint8_t Square = 0xFE, MiddleDot = 0xFA, BulletDot = 0xF9;

struct Cell {
  uint8_t Char = Blank;
  uint8_t Attribute = Attr(LightGrey);
  bool operator==(const Cell&) const = default;
};

// Whether two cells show the same thing on a colour screen: a blank shows only its
// background, a full block only its foreground and blink.
inline bool LooksSame(Cell a, Cell b) {
  auto blank = [](uint8_t c) { return c == Blank || c == 0x00 || c == 0xFF; };
  if (blank(a.Char) && blank(b.Char)) return BackgroundOf(a.Attribute) == BackgroundOf(b.Attribute);
  if (a.Char != b.Char) return false;
  if (a.Char == FullBlock) return (a.Attribute & 0x8F) == (b.Attribute & 0x8F);
  return a.Attribute == b.Attribute;
}

// UTF-8 as the source code writes it, to code page 437; the art never uses a character the
// code page lacks, so a failure is a mistake in a picture.
inline std::string Cp437(std::string_view utf8) {
  std::string out, error;
  if (!Utf8ToCp437(utf8, out, error)) throw std::runtime_error("not in code page 437: " + error);
  return out;
}

class Canvas {
 public:
  static bool Inside(int column, int row) { return column >= 1 && column <= Columns && row >= 1 && row <= Rows; }

  Cell At(int column, int row) const { return cells_[Index(column, row)]; }
  Cell& At(int column, int row) { return cells_[Index(column, row)]; }

  // Drawing outside the screen is clipped, so shapes may run off its edges.
  void Put(int column, int row, uint8_t character, uint8_t attribute) {
    if (Inside(column, row)) cells_[Index(column, row)] = Cell{character, attribute};
  }
  // Keeps the cell's background: for glyphs drawn over a coloured area.
  void Over(int column, int row, uint8_t character, int foreground, bool blink = false) {
    if (!Inside(column, row)) return;
    Put(column, row, character, Attr(foreground, BackgroundOf(At(column, row).Attribute), blink));
  }
  void Fill(int left, int top, int right, int bottom, uint8_t character, uint8_t attribute) {
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column) Put(column, row, character, attribute);
    }
  }
  // Text in code page 437 bytes; returns the column after it.
  int Bytes(int column, int row, std::string_view cp437, uint8_t attribute) {
    for (char c : cp437) Put(column++, row, uint8_t(c), attribute);
    return column;
  }
  int Text(int column, int row, std::string_view utf8, uint8_t attribute) {
    return Bytes(column, row, Cp437(utf8), attribute);
  }
  void Centre(int row, std::string_view utf8, uint8_t attribute, int left = 1, int right = Columns) {
    const std::string text = Cp437(utf8);
    Bytes(left + (right - left + 1 - int(text.size())) / 2, row, text, attribute);
  }

 private:
  static size_t Index(int column, int row) {
    if (!Inside(column, row)) throw std::out_of_range("cell outside the screen");
    return size_t((row - 1) * Columns + column - 1);
  }
  std::array<Cell, Columns * Rows> cells_{};
};

// The box-drawing sets: corners top left, top right, bottom left, bottom right, then the
// horizontal and the vertical line.
struct BoxStyle {
  uint8_t TopLeft, TopRight, BottomLeft, BottomRight, Horizontal, Vertical;
};
constexpr BoxStyle SingleBox{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr BoxStyle DoubleBox{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
constexpr BoxStyle DoubleTopBox{0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3};  // double lines across
constexpr BoxStyle DoubleSideBox{0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA};  // double lines down

inline void DrawBox(Canvas& canvas, int left, int top, int right, int bottom, const BoxStyle& style,
                    uint8_t attribute) {
  for (int column = left + 1; column < right; ++column) {
    canvas.Put(column, top, style.Horizontal, attribute);
    canvas.Put(column, bottom, style.Horizontal, attribute);
  }
  for (int row = top + 1; row < bottom; ++row) {
    canvas.Put(left, row, style.Vertical, attribute);
    canvas.Put(right, row, style.Vertical, attribute);
  }
  canvas.Put(left, top, style.TopLeft, attribute);
  canvas.Put(right, top, style.TopRight, attribute);
  canvas.Put(left, bottom, style.BottomLeft, attribute);
  canvas.Put(right, bottom, style.BottomRight, attribute);
}

// A picture of square pixels, two to a cell one above the other, drawn with the half blocks.
// A cell's two pixels become one foreground and one background colour; backgrounds are only
// the eight dark colours, so where both pixels are bright and differ the lower one is shown
// in its dark counterpart. Pixels left at NoPixel show the canvas beneath.
constexpr int NoPixel = -1;
constexpr int PixelRows = Rows * 2;

class PixelImage {
 public:
  PixelImage(int width = Columns, int height = PixelRows)
      : width_(width), height_(height), pixels_(size_t(width * height), NoPixel) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Get(int x, int y) const {
    return (x < 0 || y < 0 || x >= width_ || y >= height_) ? NoPixel : pixels_[size_t(y * width_ + x)];
  }
  void Set(int x, int y, int colour) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[size_t(y * width_ + x)] = colour;
  }

 private:
  int width_, height_;
  std::vector<int> pixels_;
};

inline Cell HalfBlockCell(int top, int bottom, Cell beneath) {
  const int under = BackgroundOf(beneath.Attribute);
  if (top == NoPixel && bottom == NoPixel) return beneath;
  if (top == NoPixel) return Cell{LowerHalf, Attr(bottom, under)};
  if (bottom == NoPixel) return Cell{UpperHalf, Attr(top, under)};
  if (top == bottom) return IsBright(top) ? Cell{FullBlock, Attr(top)} : Cell{Blank, Attr(LightGrey, top)};
  if (!IsBright(bottom)) return Cell{UpperHalf, Attr(top, bottom)};
  if (!IsBright(top)) return Cell{LowerHalf, Attr(bottom, top)};
  return Cell{UpperHalf, Attr(top, bottom & 0x07)};
}

// Pixel (0, 0) of the image lands in the top half of the cell at (column, row).
inline void DrawPixels(Canvas& canvas, const PixelImage& image, int column = 1, int row = 1) {
  for (int y = 0; y < image.Height(); y += 2) {
    for (int x = 0; x < image.Width(); ++x) {
      const int c = column + x, r = row + y / 2;
      if (!Canvas::Inside(c, r)) continue;
      canvas.At(c, r) = HalfBlockCell(image.Get(x, y), image.Get(x, y + 1), canvas.At(c, r));
    }
  }
}

// A solid cell of one colour: a full block for the bright colours, a blank on the dark ones.
constexpr Cell Solid(int colour) {
  return IsBright(colour) ? Cell{FullBlock, Attr(colour)} : Cell{Blank, Attr(LightGrey, colour)};
}

// A shading ramp through the given colours: between two neighbours the light, medium and
// dark shades step from one to the next. The shade's background must be a dark colour, so
// from a bright colour the steps are the dark shade down to the light one over the next
// colour instead; two bright neighbours lose the background's intensity.
inline std::vector<Cell> ShadeRamp(std::initializer_list<int> colours) {
  std::vector<Cell> ramp;
  const std::vector<int> c(colours);
  for (size_t i = 0; i + 1 < c.size(); ++i) {
    const int a = c[i], b = c[i + 1];
    ramp.push_back(Solid(a));
    if (!IsBright(a)) {
      for (uint8_t shade : {LightShade, MediumShade, DarkShade}) ramp.push_back(Cell{shade, Attr(b, a)});
    } else {
      for (uint8_t shade : {DarkShade, MediumShade, LightShade}) ramp.push_back(Cell{shade, Attr(a, b & 0x07)});
    }
  }
  ramp.push_back(Solid(c.back()));
  return ramp;
}

// The step of a ramp for a level from 0 (its first) to 1 (its last).
inline Cell RampAt(const std::vector<Cell>& ramp, double level) {
  const double clamped = level < 0 ? 0 : level > 1 ? 1 : level;
  return ramp[size_t(clamped * double(ramp.size() - 1) + 0.5)];
}

// Fixed pseudo-random numbers: scattered stars and grain that are the same on every run.
class Dice {
 public:
  explicit Dice(uint32_t seed) : state_(seed) {}
  int Roll(int sides) {
    state_ = state_ * 1664525u + 1013904223u;
    return int((state_ >> 16) % uint32_t(sides));
  }

 private:
  uint32_t state_;
};

// A night sky: dots and small stars in rows top to bottom, on blank black cells that have
// nothing but blank black cells around them, so that no star touches a letter.
inline void ScatterStars(Canvas& canvas, int top, int bottom, int count, uint32_t seed) {
  Dice dice(seed);
  constexpr std::array<uint8_t, 4> Glyph = {MiddleDot, BulletDot, MiddleDot, '+'};
  constexpr std::array<int, 5> Colour = {DarkGrey, DarkGrey, LightGrey, White, LightCyan};
  for (int i = 0; i < count; ++i) {
    const int column = 1 + dice.Roll(Columns), row = top + dice.Roll(bottom - top + 1);
    const uint8_t glyph = Glyph[size_t(dice.Roll(int(Glyph.size())))];
    const int colour = Colour[size_t(dice.Roll(int(Colour.size())))];
    bool clear = true;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (!Canvas::Inside(column + dx, row + dy)) continue;
        const Cell near = canvas.At(column + dx, row + dy);
        clear = clear && near.Char == Blank && BackgroundOf(near.Attribute) == Black;
      }
    }
    if (clear) canvas.Put(column, row, glyph, Attr(colour));
  }
}

}  // namespace art
