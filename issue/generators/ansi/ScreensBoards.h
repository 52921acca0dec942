// Screens 6 and 9, the two adverts for bulletin board systems: Harbour Lights, a lighthouse
// on a night coast, and The Copper Wire, a circuit board. Both boards and their numbers are
// invented; the numbers are in the 555 range kept for fiction.
#pragma once

#include <cmath>

#include "AnsiWriter.h"
#include "PixelFont.h"

namespace art {

// Writes the picture's cells from the cursor on, `count` of them along its row.
inline void WriteCells(AnsiWriter& writer, const Canvas& picture, int count) {
  const int row = writer.Model().Row, first = writer.Model().Column;
  for (int column = first; column < first + count; ++column) writer.PutCell(picture.At(column, row));
}

// ---- Harbour Lights -----------------------------------------------------------------------

constexpr int TowerAxis = 13;  // the lighthouse's middle column
constexpr int LampRow = 4;
constexpr int BoxLeft = 31, BoxRight = 78, BoxTop = 2, BoxBottom = 22;
constexpr int FactsColumn = 35, FactsRow = 12;

// clang-format off
constexpr std::array<std::string_view, 6> HarbourFacts = {
  "Nodes ........ four lines, all ringing in",
  "Speeds ....... 2400 to 28800 baud",
  "Hours ........ dusk till dawn, and the rest",
  "Files ........ art, music, demos, utilities",
  "Echoes ....... ANSi, trackers, code, chat",
  "Sysop ........ the harbourmaster",
};
// clang-format on

// The beams: cones of light from the lamp, to the board's frame on the right and off the
// edge on the left, fading as they widen.
inline void DrawBeams(Canvas& canvas) {
  for (int column = 1; column < BoxLeft; ++column) {
    const int distance = std::abs(column - TowerAxis);
    if (distance < 3) continue;
    const double reach = double(distance) / double(BoxLeft - TowerAxis);
    const double halfHeight = 0.6 + 2.2 * reach;
    const double middle = LampRow - 0.4 * reach;
    for (int row = 1; row <= 9; ++row) {
      const double off = std::abs(row - middle);
      if (off > halfHeight) continue;
      const double level = (1.1 - reach) * (1.0 - 0.7 * off / halfHeight);
      const uint8_t shade = level > 0.6 ? DarkShade : level > 0.35 ? MediumShade : LightShade;
      canvas.Put(column, row, shade, Attr(level > 0.25 ? Yellow : Brown));
    }
  }
}

inline void DrawLighthouse(Canvas& canvas) {
  // The lantern room: a red cap, a flashing lamp behind dark glazing bars, a railed gallery.
  canvas.Fill(TowerAxis - 1, LampRow - 1, TowerAxis + 1, LampRow - 1, LowerHalf, Attr(Red));
  canvas.Put(TowerAxis, LampRow - 2, LowerHalf, Attr(Red));
  canvas.Put(TowerAxis - 2, LampRow - 1, LowerHalf, Attr(Red));
  canvas.Put(TowerAxis + 2, LampRow - 1, LowerHalf, Attr(Red));
  canvas.Put(TowerAxis - 2, LampRow, 0xB3, Attr(DarkGrey));
  canvas.Put(TowerAxis + 2, LampRow, 0xB3, Attr(DarkGrey));
  canvas.Fill(TowerAxis - 1, LampRow, TowerAxis + 1, LampRow, FullBlock, Attr(Yellow, Black, true));
  canvas.Fill(TowerAxis - 3, LampRow + 1, TowerAxis + 3, LampRow + 1, 0xD1, Attr(LightGrey));
  // The tower widens towards its foot and is banded red and white.
  for (int row = LampRow + 2; row <= 17; ++row) {
    const int half = 1 + (row - LampRow - 2) / 5;
    const bool red = ((row - LampRow - 2) / 3) % 2 == 1;
    canvas.Fill(TowerAxis - half, row, TowerAxis + half, row, Blank, Attr(LightGrey, red ? Red : LightGrey));
    canvas.Put(TowerAxis + half, row, LeftHalf, Attr(red ? Red : LightGrey, Black));
    canvas.Put(TowerAxis + half + 1, row, Blank, Attr(LightGrey, Black));
  }
  canvas.Put(TowerAxis, 16, LowerHalf, Attr(Black, LightGrey));
  canvas.Put(TowerAxis, 17, Blank, Attr(LightGrey, Black));
  canvas.Put(TowerAxis, 9, Square, Attr(Yellow, LightGrey));  // a lit window
}

// The sea across the whole foot of the screen, and the rocks the tower stands on: a mound
// of grey with a rough top, its edges in half blocks, grained with the shades.
inline void DrawCoast(Canvas& canvas) {
  canvas.Fill(1, 19, Columns, Rows, Blank, Attr(LightGrey, Blue));
  for (int column = 1; column <= Columns; ++column) {
    if ((column * 7) % 5 == 0) canvas.Put(column, 21 + column % 4, 0xC4, Attr(column % 2 ? LightBlue : Cyan, Blue));
  }
  constexpr std::array<int, 30> Heights = {0, 1, 1, 3, 2, 4, 6, 5, 8, 10, 11, 13, 13, 14, 14, 13, 13,
                                            11, 9, 10, 8, 6, 7, 4, 3, 3, 1, 2, 0, 0};
  PixelImage rocks;
  for (int x = 0; x < int(Heights.size()); ++x) {
    for (int y = 0; y < Heights[size_t(x)]; ++y) rocks.Set(x, 42 - y, DarkGrey);
  }
  DrawPixels(canvas, rocks);
  for (int row = 16; row <= Rows; ++row) {
    for (int column = 1; column <= 30; ++column) {
      if (canvas.At(column, row) == Solid(DarkGrey)) {
        canvas.Put(column, row, (column + row) % 3 ? DarkShade : MediumShade, Attr(DarkGrey, Black));
      }
    }
  }
}

inline void DrawHarbourBoard(Canvas& canvas) {
  canvas.Fill(BoxLeft, BoxTop, BoxRight, BoxBottom, Blank, Attr(LightGrey, Black));
  DrawBox(canvas, BoxLeft, BoxTop, BoxRight, BoxBottom, DoubleBox, Attr(LightCyan));
  DrawHeading(canvas, BoxTop + 1, "HARBOUR", {White, White, LightCyan, LightCyan, Cyan, Cyan}, 1, BoxLeft, BoxRight);
  DrawHeading(canvas, BoxTop + 4, "LIGHTS", {Yellow, Yellow, Yellow, Yellow, Brown, Brown}, 1, BoxLeft, BoxRight);
  canvas.Centre(BoxTop + 8, "·  B U L L E T I N   B O A R D  ·", Attr(Cyan), BoxLeft, BoxRight);
  for (int column = BoxLeft + 2; column <= BoxRight - 2; ++column) canvas.Put(column, BoxTop + 9, 0xC4, Attr(Blue));
  for (size_t i = 0; i < HarbourFacts.size(); ++i) {
    const std::string_view fact = HarbourFacts[i];
    const int row = FactsRow + int(i);
    canvas.Text(FactsColumn, row, fact.substr(0, 6), Attr(Yellow));
    canvas.Text(FactsColumn + 6, row, fact.substr(6, 9), Attr(DarkGrey));
    canvas.Text(FactsColumn + 15, row, fact.substr(15), Attr(LightGrey));
  }
  canvas.Fill(BoxLeft + 1, 19, BoxRight - 1, 19, Blank, Attr(LightGrey, Blue));
  canvas.Centre(19, "CALL  555-0147  ·  ANY HOUR", Attr(White, Blue), BoxLeft, BoxRight);
  canvas.Centre(21, "first-time callers get full access", Attr(Cyan), BoxLeft, BoxRight);
  canvas.Text(BoxRight - 13, BoxBottom, " ONLINE ", Attr(LightGreen, Black, true));
}

inline Canvas HarbourPicture() {
  Canvas canvas;
  DrawBeams(canvas);
  DrawCoast(canvas);
  DrawLighthouse(canvas);
  ScatterStars(canvas, 1, 17, 30, 5);
  DrawHarbourBoard(canvas);
  return canvas;
}

// The board's facts are placed from one saved position: back to it, down so many rows,
// and the line written. Each goes on a short row of the file of its own, because the issue
// builder saves and restores the cursor itself where it cuts a long row.
inline ScreenArt MakeHarbourAdvert() {
  const Canvas picture = HarbourPicture();
  AnsiWriter writer;
  writer.Begin();
  writer.MoveTo(FactsColumn, FactsRow);
  writer.Save();
  for (size_t i = 0; i < HarbourFacts.size(); ++i) {
    writer.LineEnd();
    writer.Restore();
    if (i > 0) writer.Down(int(i));
    WriteCells(writer, picture, 6);
    writer.Right(9);
    WriteCells(writer, picture, int(HarbourFacts[i].size()) - 15);
  }
  writer.LineEnd();
  writer.Paint(picture);
  writer.Finish();
  return {picture, writer.Bytes()};
}

// ---- The Copper Wire ----------------------------------------------------------------------

// The board as a circuit board: copper traces on green, the facts printed on chips, and
// the gold fingers of an edge connector along the foot.
constexpr uint8_t BoardGreen = Attr(LightGrey, Green);
constexpr int FingersRow = 24, FingersEnd = 78;

// A trace through the given points, horizontal and vertical runs with corners between,
// and a pad at each end.
inline void DrawTrace(Canvas& canvas, std::initializer_list<std::pair<int, int>> points, int colour = Brown) {
  const std::vector<std::pair<int, int>> p(points);
  auto line = [&](int column, int row, uint8_t glyph) { canvas.Put(column, row, glyph, Attr(colour, Green)); };
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    auto [c1, r1] = p[i];
    auto [c2, r2] = p[i + 1];
    for (int c = std::min(c1, c2); c <= std::max(c1, c2); ++c) line(c, r1, 0xC4);
    for (int r = std::min(r1, r2); r <= std::max(r1, r2); ++r) line(c2, r, 0xB3);
    if (r1 != r2 && c1 != c2) {
      const bool right = c2 > c1, down = r2 > r1;
      line(c2, r1, right ? (down ? 0xBF : 0xD9) : (down ? 0xDA : 0xC0));
    }
  }
  for (auto [c, r] : {p.front(), p.back()}) canvas.Put(c, r, Square, Attr(Yellow, Green));
}

// A chip: a black body, legs along its top and foot, a notch at its left end.
inline void DrawChip(Canvas& canvas, int left, int top, int right, int bottom) {
  canvas.Fill(left, top, right, bottom, Blank, Attr(LightGrey, Black));
  for (int column = left + 1; column < right; column += 2) {
    canvas.Put(column, top - 1, LowerHalf, Attr(LightGrey, Green));
    canvas.Put(column, bottom + 1, UpperHalf, Attr(LightGrey, Green));
  }
  canvas.Put(left, (top + bottom) / 2, RightHalf, Attr(Black, Green));
}

// A resistor lying across a trace: leads, a tan body and three colour bands.
inline void DrawResistor(Canvas& canvas, int left, int row, std::array<int, 3> bands) {
  canvas.Put(left, row, 0xC4, Attr(Yellow, Green));
  canvas.Put(left + 1, row, RightHalf, Attr(Brown, Green));
  for (int i = 0; i < 3; ++i) canvas.Put(left + 2 + i, row, 0xBA, Attr(bands[size_t(i)], Brown));
  canvas.Put(left + 5, row, LeftHalf, Attr(Brown, Green));
  canvas.Put(left + 6, row, 0xC4, Attr(Yellow, Green));
}

inline void DrawCopperTraces(Canvas& canvas) {
  // Buses from the big chip's legs down to the two below it, and a line to the dial chip.
  for (int column : {13, 15, 17, 19, 61, 63, 65, 67}) canvas.Put(column, 10, 0xB3, Attr(Yellow, Green));
  for (int row = 10; row <= 17; ++row) canvas.Put(39, row, 0xB3, Attr(Yellow, Green));
  DrawTrace(canvas, {{21, 19}, {21, 20}, {25, 20}}, Yellow);
  DrawTrace(canvas, {{57, 19}, {57, 20}, {55, 20}}, Yellow);
  // Long traces down both edges to the connector.
  DrawTrace(canvas, {{5, 4}, {2, 4}, {2, 23}});
  DrawTrace(canvas, {{5, 14}, {4, 14}, {4, 23}});
  DrawTrace(canvas, {{75, 4}, {78, 4}, {78, 23}});
  DrawTrace(canvas, {{75, 14}, {76, 14}, {76, 23}});
  DrawResistor(canvas, 9, 21, {Red, Black, Yellow});
  DrawResistor(canvas, 64, 21, {Blue, Red, Black});
  canvas.Text(11, 22, "R1", Attr(White, Green));
  canvas.Text(66, 22, "R2", Attr(White, Green));
  for (auto [column, row] : {std::pair{7, 10}, {73, 10}, {34, 10}, {44, 10}, {7, 18}, {73, 18}}) {
    canvas.Put(column, row, 0xF8, Attr(Yellow, Green));  // vias
  }
  canvas.Text(58, 23, "ZARPH-BBS REV 2", Attr(White, Green));
}

inline void DrawCopperText(Canvas& canvas) {
  DrawChip(canvas, 8, 2, 72, 8);
  canvas.Centre(3, "T H E", Attr(LightGrey), 8, 72);
  DrawHeading(canvas, 4, "COPPER WIRE", {Yellow, Yellow, Yellow, Brown, Brown, Brown}, 1, 8, 72);
  canvas.Centre(7, "bulletin board system  ·  est. on a spare line", Attr(Cyan), 8, 72);

  DrawChip(canvas, 8, 12, 37, 17);
  canvas.Text(11, 13, "LINES", Attr(Yellow));
  canvas.Text(11, 14, "node 1   300 - 28800", Attr(LightGrey));
  canvas.Text(11, 15, "node 2  2400 - 14400", Attr(LightGrey));
  canvas.Text(11, 16, "up all night, every night", Attr(DarkGrey));

  DrawChip(canvas, 42, 12, 71, 17);
  canvas.Text(45, 13, "FILE BASES", Attr(Yellow));
  canvas.Text(45, 14, "ANSi & ASCii art packs", Attr(LightGrey));
  canvas.Text(45, 15, "modules: MOD S3M XM IT", Attr(LightGrey));
  canvas.Text(45, 16, "demos, intros, diskmags", Attr(LightGrey));

  DrawChip(canvas, 26, 19, 54, 22);
  canvas.Centre(20, "DIAL  555-0188", Attr(White), 26, 54);
  canvas.Centre(21, "CARRIER DETECTED", Attr(LightGreen, Black, true), 26, 54);
}

inline Canvas CopperPicture() {
  Canvas canvas;
  canvas.Fill(1, 1, Columns, Rows, Blank, BoardGreen);
  DrawCopperTraces(canvas);
  DrawCopperText(canvas);
  canvas.Fill(1, FingersRow, FingersEnd, FingersRow, Blank, Attr(LightGrey, Brown));
  for (int column = 2; column < FingersEnd; column += 3) canvas.Put(column, FingersRow, FullBlock, Attr(Yellow));
  return canvas;
}

// The board is green from the first clear; the connector's strip is erased in brown from
// the row's start up to its last finger.
inline ScreenArt MakeCopperAdvert() {
  const Canvas picture = CopperPicture();
  AnsiWriter writer;
  writer.Begin();
  writer.SetAttribute(BoardGreen);
  writer.EraseDisplay(2);
  writer.MoveTo(FingersEnd, FingersRow, true);
  writer.SetAttribute(Attr(LightGrey, Brown));
  writer.EraseLine(1);
  writer.Paint(picture);
  writer.Finish();
  return {picture, writer.Bytes()};
}

}  // namespace art
