// Screens 1 and 2: the magazine's logo over a planet's rim, and the cover of issue #2.
#pragma once

#include <cmath>

#include "AnsiWriter.h"
#include "BigLetters.h"
#include "PixelFont.h"

namespace art {

// Chrome: white at the top, a dark band across the middle like a horizon in polished metal,
// and the light coming back towards the foot.
inline BigStyle ChromeStyle() {
  return BigStyle{
      {Solid(White), Cell{DarkShade, Attr(White, Cyan)}, Solid(LightCyan), Cell{MediumShade, Attr(LightCyan, Blue)},
       Solid(Blue), Cell{LightShade, Attr(LightBlue, Blue)}, Cell{MediumShade, Attr(LightBlue, Blue)},
       Cell{DarkShade, Attr(LightCyan, Blue)}},
      {White, White, LightCyan, LightCyan, LightBlue, LightBlue, LightBlue, LightCyan},
      DarkGrey,
  };
}

// How much of half a cell (the upper one at pixel row y) lies inside a circle, by samples.
inline double CircleCover(double x, double y, double centreX, double centreY, double radius) {
  int inside = 0;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) {
      inside += std::hypot(x + (i + 0.5) / 8 - centreX, y + (j + 0.5) / 4 - centreY) < radius ? 1 : 0;
    }
  }
  return inside / 32.0;
}

// The top of a planet filling the foot of the screen, shaded through the blues and lit from
// behind, so that its rim glows. Where the rim crosses half a cell a dimmer colour stands in
// for the part covered, which softens the long steps of so flat a curve.
inline void DrawPlanet(Canvas& canvas, double centreX, double centreY, double radius) {
  const std::vector<Cell> ramp = ShadeRamp({Black, Blue, Cyan, LightCyan});
  for (int row = 1; row <= Rows; ++row) {
    for (int column = 1; column <= Columns; ++column) {
      const double x = column - 1.0, yTop = (row - 1) * 2.0;
      const double top = CircleCover(x, yTop, centreX, centreY, radius);
      const double bottom = CircleCover(x, yTop + 1, centreX, centreY, radius);
      const int rim = x < centreX ? LightCyan : Cyan;
      if (top > 0.9 && bottom > 0.9) {
        const double nx = (x + 0.5 - centreX) / radius, ny = (yTop + 1 - centreY) / radius;
        const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
        const double glow = std::pow(1.0 - nz, 1.6) * (0.8 - 0.45 * nx);
        canvas.At(column, row) = RampAt(ramp, 0.1 + 1.3 * glow);
        continue;
      }
      auto colour = [&](double cover) { return cover > 0.6 ? rim : cover > 0.15 ? Blue : NoPixel; };
      if (top < 0.15 && bottom < 0.15) {
        if (CircleCover(x, yTop + 2, centreX, centreY, radius) > 0.3) canvas.Put(column, row, LightShade, Attr(Blue));
        continue;
      }
      canvas.At(column, row) = HalfBlockCell(colour(top), colour(bottom), Cell{});
    }
  }
}

inline void DrawMagazineLine(Canvas& canvas, int row) {
  const std::string word = "M A G A Z I N E";
  const int start = (Columns - int(word.size())) / 2 + 1;
  constexpr std::array<int, 4> Fade = {DarkGrey, Blue, LightBlue, LightCyan};
  for (int i = 0; i < 16; ++i) {
    const int colour = Fade[size_t(i / 4)];
    const uint8_t line = i >= 12 ? 0xCD : 0xC4;  // double lines nearest the word
    canvas.Put(start - 19 + i, row, line, Attr(colour));
    canvas.Put(start + int(word.size()) + 18 - i, row, line, Attr(colour));
  }
  canvas.Text(start, row, word, Attr(White));
}

inline ScreenArt MakeLogoScreen() {
  Canvas canvas;
  DrawPlanet(canvas, 40.0, 104.0, 66.0);
  DrawBigText(canvas, 6, 2, "ZARPH", ChromeStyle());
  DrawMagazineLine(canvas, 12);
  canvas.Put(35, 14, RightHalf, Attr(Cyan));
  canvas.Text(36, 14, " ISSUE #2 ", Attr(Black, Cyan));
  canvas.Put(46, 14, LeftHalf, Attr(Cyan));
  canvas.Centre(16, "the disk magazine for the text-mode faithful", Attr(Cyan));
  ScatterStars(canvas, 1, 22, 70, 2);
  return EncodePicture(canvas);
}

// Flame: yellow at the top through orange to red, with a bright lip at the foot.
inline BigStyle FlameStyle() {
  return BigStyle{
      {Solid(Yellow), Cell{DarkShade, Attr(Yellow, Brown)}, Cell{MediumShade, Attr(Yellow, Brown)}, Solid(Brown),
       Cell{MediumShade, Attr(LightRed, Red)}, Solid(Red), Cell{MediumShade, Attr(LightRed, Red)},
       Cell{DarkShade, Attr(Yellow, Red)}},
      {Yellow, Yellow, Yellow, Brown, LightRed, LightRed, LightRed, Yellow},
      Black,
  };
}

// A round red badge with three short lines on it, the middle one blinking.
inline void DrawBadge(Canvas& canvas, int left, int top) {
  constexpr double Radius = 6.5;
  for (int row = 0; row < 7; ++row) {
    for (int column = 0; column < 14; ++column) {
      const double y = row * 2.0;
      auto colour = [&](double cover) { return cover > 0.5 ? LightRed : NoPixel; };
      const double upper = CircleCover(column, y, 7.0, 7.0, Radius), lower = CircleCover(column, y + 1, 7.0, 7.0, Radius);
      Cell& cell = canvas.At(left + column, top + row);
      cell = upper > 0.5 && lower > 0.5 ? Solid(Red) : HalfBlockCell(colour(upper) == NoPixel ? NoPixel : Red,
                                                                        colour(lower) == NoPixel ? NoPixel : Red, cell);
    }
  }
  canvas.Centre(top + 2, "ALL", Attr(White, Red), left, left + 13);
  canvas.Centre(top + 3, "NEW", Attr(Yellow, Red, true), left, left + 13);
  canvas.Centre(top + 4, "ART!", Attr(White, Red), left, left + 13);
}

// A price label's bar code: bars of one, two and three half columns from a fixed pattern.
inline void DrawBarCode(Canvas& canvas, int left, int top) {
  constexpr std::string_view Bars = "1011001110100101101100111010011011010001101";
  const uint8_t paper = Attr(Black, LightGrey);
  canvas.Fill(left, top, left + 22, top + 3, Blank, paper);
  for (int i = 0; i + 1 < int(Bars.size()); i += 2) {
    const bool a = Bars[size_t(i)] == '1', b = Bars[size_t(i + 1)] == '1';
    const uint8_t glyph = a && b ? FullBlock : a ? LeftHalf : b ? RightHalf : Blank;
    for (int row = top; row < top + 3; ++row) canvas.Put(left + 1 + i / 2, row, glyph, paper);
  }
  canvas.Text(left + 1, top + 3, " 0 20 ZARPH 00 2 ", paper);
}

inline void DrawContents(Canvas& canvas, int left, int top) {
  canvas.Text(left, top, "INSIDE THIS ISSUE", Attr(Yellow, Blue));
  for (int i = 0; i < 38; ++i) canvas.Put(left + i, top + 1, 0xC4, Attr(Cyan, Blue));
  constexpr std::array<std::string_view, 6> Items = {
      "Ten articles from the boards", "Nine ANSi screens, drawn in CP437", "Six VGA pictures, one palette",
      "A four-channel tracker tune",  "Two BBS adverts and the greets",   "Display speed you can tune"};
  for (size_t i = 0; i < Items.size(); ++i) {
    const int row = top + 2 + int(i);
    canvas.Put(left, row, Square, Attr(Yellow, Blue));
    canvas.Text(left + 2, row, Items[i], Attr(i % 2 == 0 ? White : LightCyan, Blue));
  }
}

inline void DrawFeature(Canvas& canvas, int left, int top) {
  DrawBox(canvas, left, top, left + 41, top + 5, DoubleTopBox, Attr(LightCyan, Blue));
  canvas.Text(left + 2, top, " THE FEATURE ", Attr(Yellow, Blue));
  canvas.Text(left + 2, top + 1, "HALF BLOCKS, WHOLE PICTURES", Attr(White, Blue));
  canvas.Text(left + 2, top + 2, "How eighty columns of text became a", Attr(LightGrey, Blue));
  canvas.Text(left + 2, top + 3, "canvas, and how to shade with ░▒▓█", Attr(LightGrey, Blue));
  canvas.Text(left + 2, top + 4, "in sixteen colours.", Attr(LightGrey, Blue));
}

inline Canvas CoverPicture() {
  Canvas canvas;
  canvas.Fill(1, 1, Columns, Rows, Blank, Attr(LightGrey, Blue));
  canvas.Text(1, 1, " ZARPH MAGAZINE", Attr(Black, LightGrey));
  canvas.Fill(16, 1, Columns, 1, Blank, Attr(Black, LightGrey));
  canvas.Centre(1, "THE TEXT-MODE DISK MAGAZINE", Attr(Black, LightGrey));
  canvas.Text(71, 1, "ISSUE #2", Attr(Black, LightGrey));
  DrawBigText(canvas, 5, 4, "#2", FlameStyle());
  canvas.Centre(13, "the second issue", Attr(LightCyan, Blue), 5, 31);
  DrawContents(canvas, 38, 3);
  DrawFeature(canvas, 36, 12);
  DrawBadge(canvas, 10, 15);
  DrawBarCode(canvas, 55, 20);
  canvas.Text(3, 23, "FREE", Attr(Yellow, Blue));
  canvas.Text(8, 23, "on every board that carries it", Attr(Cyan, Blue));
  return canvas;
}

// The cover is blue from edge to edge: the clear that blanks the screen does the painting,
// and the masthead is light grey on black turned over.
inline ScreenArt MakeCoverScreen() {
  const Canvas picture = CoverPicture();
  AnsiWriter writer;
  writer.Begin();
  writer.SetAttribute(Attr(LightGrey, Blue));
  writer.EraseDisplay(2);
  writer.Rendition({0, 7});
  writer.Text(Cp437(" ZARPH MAGAZINE"));
  writer.Rendition({27, 44});
  writer.Paint(picture);
  writer.Finish();
  return {picture, writer.Bytes()};
}

}  // namespace art
