// Screens 3 and 5: a sunset over a bay, and an old computer on a desk.
#pragma once

#include <cmath>
#include <tuple>

#include "AnsiWriter.h"

namespace art {

constexpr int HorizonRow = 15;  // the first row of sea
constexpr int NightRows = 5;    // the deep blue at the top of the sky
constexpr double SunX = 39.5, SunY = 24.5, SunRadius = 12.5;  // in pixels

// A 4 x 2 ordered dither: where a level falls between two steps of a ramp, neighbouring
// cells take the two steps in turn instead of the screen showing a hard band.
inline double Dither(int column, int row) {
  constexpr std::array<double, 8> Offsets = {0.0, 0.5, 0.125, 0.625, 0.75, 0.25, 0.875, 0.375};
  return Offsets[size_t((column % 4) + 4 * (row % 2))] - 0.4375;
}

inline void DrawSky(Canvas& canvas) {
  const std::vector<Cell> ramp = ShadeRamp({Blue, Magenta, Red, Brown, Yellow});
  const double steps = double(ramp.size() - 1);
  for (int row = 1; row < HorizonRow; ++row) {
    for (int column = 1; column <= Columns; ++column) {
      const double height = double(row - NightRows) / double(HorizonRow - NightRows);
      const double dx = (column - 0.5 - SunX) / 26.0, dy = (row * 2.0 - 1.0 - SunY) / 14.0;
      const double glow = 0.3 * std::exp(-(dx * dx + dy * dy));
      const double level = row <= NightRows ? 0.0 : 0.72 * height + glow;
      const double step = std::clamp(std::floor(level * steps + 0.5 + Dither(column, row)), 0.0, steps);
      canvas.At(column, row) = ramp[size_t(step)];
    }
  }
}

// The sea, with the sun's path of glints on it: short strokes of the half blocks that the
// waves break up, yellow near the middle of the path and red towards its edges.
inline void DrawSea(Canvas& canvas) {
  canvas.Fill(1, HorizonRow, Columns, Rows, Blank, Attr(LightGrey, Blue));
  for (int column = 1; column <= Columns; ++column) canvas.Put(column, HorizonRow, UpperHalf, Attr(Magenta, Blue));
  for (int row = HorizonRow + 1; row <= Rows; ++row) {
    const double t = double(row - HorizonRow) / double(Rows - HorizonRow);
    const double halfWidth = 9.0 + 9.0 * t;
    for (int column = 1; column <= Columns; ++column) {
      const double off = std::abs(column - 0.5 - SunX) / halfWidth;
      const double wave = std::sin(column * 0.45 + row * 2.3) + 0.7 * std::sin(column * 0.17 - row * 1.1);
      if (off < 1.0 && wave > -0.8 + 1.6 * off * off) {
        const int colour = off < 0.3 ? Yellow : off < 0.65 ? LightRed : Red;
        canvas.Put(column, row, row % 2 ? LowerHalf : UpperHalf, Attr(colour, Blue));
      } else if (off > 1.15 && std::sin(column * 1.3 + row * 4.1) + std::sin(column * 0.2 + row) > 1.6) {
        canvas.Put(column, row, 0xC4, Attr(row % 2 ? Cyan : LightBlue, Blue));
      }
    }
  }
}

// The sun sinking behind the horizon, crossed low down by dark red bars.
inline void DrawSun(PixelImage& image) {
  constexpr std::array<int, 4> Bars = {21, 24, 26, 27};
  for (int y = 0; y < (HorizonRow - 1) * 2; ++y) {
    const bool bar = std::find(Bars.begin(), Bars.end(), y) != Bars.end();
    for (int x = 0; x < Columns; ++x) {
      if (std::hypot(x + 0.5 - SunX, y + 0.5 - SunY) > SunRadius) continue;
      image.Set(x, y, bar ? Red : y < 18 ? Yellow : LightRed);
    }
  }
}

// clang-format off
constexpr std::array<std::string_view, 13> Sailboat = {
  ".....#.......", ".....##......", ".....###.....", ".....####....", "....#####....", "...######....",
  "...#######...", "..########...", "..#########..", ".....#.......", "#############", ".###########.",
  "..#########.."};
// clang-format on

// Black hills on both arms of the bay and a sailing boat against the sun, with the hills'
// dark reflections.
inline void DrawSilhouettes(PixelImage& image) {
  const int horizon = (HorizonRow - 1) * 2;
  for (int x = 0; x < Columns; ++x) {
    auto bump = [x](double centre, double width, double height) {
      return height * std::exp(-std::pow((x - centre) / width, 2));
    };
    const double left = std::max(bump(2.0, 12.0, 10.0), bump(17.0, 5.0, 5.0));
    const double right = std::max(bump(77.0, 9.0, 7.0), bump(67.0, 4.0, 3.5));
    const int height = int(std::max(left, right) + 0.5);
    for (int y = horizon - height; y < horizon; ++y) image.Set(x, y, Black);
    for (int y = horizon; y < horizon + height / 3; ++y) image.Set(x, y, Black);
  }
  const int boatX = 38, boatY = horizon - 11;
  for (int y = 0; y < int(Sailboat.size()); ++y) {
    for (int x = 0; x < int(Sailboat[0].size()); ++x) {
      if (Sailboat[size_t(y)][size_t(x)] == '#') image.Set(boatX + x, boatY + y, Black);
    }
  }
}

inline Canvas SunsetPicture() {
  Canvas canvas;
  DrawSky(canvas);
  DrawSea(canvas);
  PixelImage image;
  DrawSun(image);
  DrawSilhouettes(image);
  DrawPixels(canvas, image);
  Dice dice(11);
  for (int i = 0; i < 34; ++i) {
    const int column = 1 + dice.Roll(Columns), row = 1 + dice.Roll(NightRows + 1);
    if (canvas.At(column, row).Char == Blank) {
      canvas.Over(column, row, i % 5 == 0 ? '+' : i % 2 ? MiddleDot : BulletDot, i % 3 ? LightGrey : White);
    }
  }
  // Birds take the colour that dominates the sky's shade behind them as their background.
  for (auto [column, row] : {std::pair{61, 8}, {64, 7}, {59, 10}}) {
    const Cell sky = canvas.At(column, row);
    const int behind = sky.Char == DarkShade || sky.Char == MediumShade ? ForegroundOf(sky.Attribute) & 0x07
                                                                          : BackgroundOf(sky.Attribute);
    canvas.Put(column, row, 'v', Attr(Black, behind));
  }
  return canvas;
}

// The night blue at the top and the sea are laid with erases before anything is drawn:
// the top by erasing up to the cursor, the sea by erasing from it, and each row of the sky
// gets its main colour by erasing the row.
inline ScreenArt MakeSunsetScreen() {
  const Canvas picture = SunsetPicture();
  AnsiWriter writer;
  writer.Begin();
  writer.SetAttribute(Attr(LightGrey, Blue));
  writer.MoveTo(Columns, NightRows);
  writer.EraseDisplay(1);
  writer.MoveTo(1, HorizonRow + 1);
  writer.EraseDisplay(0);
  for (int row = NightRows + 1; row < HorizonRow; ++row) {
    writer.MoveTo(1, row);
    writer.SetAttribute(uint8_t((writer.Model().Attribute & 0x0F) | (picture.At(1, row).Attribute & 0x70)));
    writer.EraseLine(2);
  }
  writer.Paint(picture);
  writer.Finish();
  return {picture, writer.Bytes()};
}

constexpr int DeskRow = 15;  // the first row of the desk's top
constexpr int MonitorLeft = 14, MonitorRight = 46, MonitorBottom = 13;

inline void DrawRoom(Canvas& canvas) {
  for (int row = 1; row < DeskRow; ++row) {
    for (int column = 1; column <= Columns; ++column) {
      // A lamp somewhere to the right: the wall is lighter there.
      const double light = 1.0 - std::hypot((column - 66.0) / 22.0, (row - 1.0) / 10.0);
      canvas.At(column, row) = light > 0.5 ? Cell{MediumShade, Attr(Cyan, Blue)}
                               : light > 0.2 ? Cell{LightShade, Attr(Cyan, Blue)} : Solid(Blue);
    }
  }
  canvas.Fill(1, DeskRow, Columns, Rows, Blank, Attr(LightGrey, Brown));
  for (int column = 1; column <= Columns; ++column) canvas.Put(column, DeskRow, UpperHalf, Attr(Black, Brown));
  for (auto [row, from, to] : {std::tuple{17, 54, 79}, {19, 1, 7}, {21, 55, 78}, {24, 2, 40}, {22, 1, 5}, {23, 56, 80}}) {
    for (int column = from; column <= to; ++column) canvas.Put(column, row, 0xC4, Attr(Red, Brown));
  }
}

inline void DrawMonitor(Canvas& canvas) {
  const uint8_t plastic = Attr(White, LightGrey);
  canvas.Fill(MonitorLeft, 1, MonitorRight, MonitorBottom, Blank, plastic);
  for (int row = 1; row <= MonitorBottom; ++row) {
    canvas.Put(MonitorLeft, row, LeftHalf, plastic);
    canvas.Put(MonitorRight, row, RightHalf, Attr(DarkGrey, LightGrey));
  }
  for (int column = MonitorLeft; column <= MonitorRight; ++column) {
    canvas.Put(column, MonitorBottom, LowerHalf, Attr(DarkGrey, LightGrey));
  }
  // The tube, its corners rounded with half blocks.
  canvas.Fill(17, 2, 43, 10, Blank, Attr(LightGrey, Black));
  for (auto [column, row, glyph] : {std::tuple{17, 2, LowerHalf}, {43, 2, LowerHalf}, {17, 10, UpperHalf}, {43, 10, UpperHalf}}) {
    canvas.Put(column, row, glyph, Attr(Black, LightGrey));
  }
  canvas.Text(19, 3, "C:\\>cd zarph", Attr(Green));
  canvas.Text(19, 4, "C:\\ZARPH>zarph", Attr(Green));
  canvas.Text(19, 5, "Zarph Magazine Issue #2", Attr(LightBlue));
  canvas.Text(19, 6, "Loading...", Attr(LightGrey));
  canvas.Text(19, 8, "C:\\ZARPH>", Attr(LightGreen));
  canvas.Put(28, 8, '_', Attr(LightGreen, Black, true));
  canvas.Text(MonitorLeft + 3, 12, "ZARPH", Attr(DarkGrey, LightGrey));
  canvas.Put(MonitorRight - 3, 12, Square, Attr(LightGreen, LightGrey));
  canvas.Fill(24, 14, 36, 14, FullBlock, Attr(DarkGrey));
}

inline void DrawSystemUnit(Canvas& canvas) {
  const uint8_t plastic = Attr(DarkGrey, LightGrey);
  canvas.Fill(10, 15, 50, 18, Blank, plastic);
  for (int column = 10; column <= 50; ++column) canvas.Put(column, 15, UpperHalf, Attr(White, LightGrey));
  canvas.Fill(26, 15, 34, 15, UpperHalf, Attr(DarkGrey, LightGrey));
  for (int column = 10; column <= 50; ++column) canvas.Put(column, 18, LowerHalf, Attr(DarkGrey, LightGrey));
  // A 5.25-inch drive with its latch, a 3.5-inch drive with its button, the lights.
  canvas.Text(13, 16, "▄▄▄▄▄▄▄▄▄▄▄▄▄", Attr(DarkGrey, LightGrey));
  canvas.Text(13, 17, "▀▀▀▀▀▀▐█▌▀▀▀▀", Attr(DarkGrey, LightGrey));
  canvas.Text(29, 16, "▄▄▄▄▄▄▄▄", Attr(Black, LightGrey));
  canvas.Put(35, 17, Square, Attr(DarkGrey, LightGrey));
  canvas.Put(43, 16, Square, Attr(LightGreen, LightGrey));
  canvas.Put(45, 16, Square, Attr(Yellow, LightGrey));
  canvas.Text(43, 17, "TURBO", Attr(DarkGrey, LightGrey));
}

inline void DrawKeyboard(Canvas& canvas) {
  canvas.Fill(8, 20, 52, 23, Blank, Attr(White, LightGrey));
  for (int column = 8; column <= 52; ++column) {
    canvas.Put(column, 19, LowerHalf, Attr(LightGrey, Brown));
    canvas.Put(column, 23, LowerHalf, Attr(DarkGrey, LightGrey));
  }
  for (int row = 20; row <= 22; ++row) {
    for (int column = 10 + (row - 20); column <= 49; column += 2) canvas.Put(column, row, Square, Attr(White, LightGrey));
  }
  canvas.Fill(22, 23, 38, 23, LowerHalf, Attr(White, DarkGrey));
}

// A 3.5-inch disk lying on the desk: the metal shutter, the label, the write-protect hole.
inline void DrawDisk(Canvas& canvas) {
  constexpr int Left = 60, Right = 74, Top = 13, Bottom = 21;
  canvas.Fill(Left, Top, Right, Bottom, Blank, Attr(LightGrey, Black));
  canvas.Put(Right, Top, LowerHalf, Attr(Black, Blue));
  canvas.Fill(Left + 4, Top, Left + 10, Top + 2, Blank, Attr(Black, LightGrey));
  canvas.Fill(Left + 8, Top, Left + 9, Top + 1, Blank, Attr(Black, Black));
  canvas.Fill(Left + 2, Top + 4, Right - 2, Bottom, Blank, Attr(Blue, LightGrey));
  canvas.Text(Left + 3, Top + 5, "ZARPH  #2", Attr(Blue, LightGrey));
  canvas.Text(Left + 3, Top + 6, "─────────", Attr(Red, LightGrey));
  canvas.Text(Left + 3, Top + 7, "disk 1/1", Attr(Black, LightGrey));
  canvas.Put(Left + 1, Bottom, Square, Attr(DarkGrey));
  canvas.Put(Right - 1, Bottom, Square, Attr(LightGrey));
  for (int column = Left; column <= Right; ++column) canvas.Put(column, Bottom + 1, UpperHalf, Attr(Black, Brown));
}

inline Canvas MachinePicture() {
  Canvas canvas;
  DrawRoom(canvas);
  DrawMonitor(canvas);
  DrawSystemUnit(canvas);
  DrawKeyboard(canvas);
  DrawDisk(canvas);
  // A framed notice on the wall.
  canvas.Fill(55, 3, 77, 9, Blank, Attr(LightGrey, Black));
  DrawBox(canvas, 55, 3, 77, 9, DoubleBox, Attr(Brown, Black));
  canvas.Centre(5, "THE OLD MACHINE", Attr(White), 56, 76);
  canvas.Centre(6, "still boots, and", Attr(LightCyan), 56, 76);
  canvas.Centre(7, "still reads us", Attr(LightCyan), 56, 76);
  return canvas;
}

// The monitor's sides are drawn as columns: each cell written, then one down and one back.
inline void DrawColumn(AnsiWriter& writer, int column, int top, int bottom, Cell cell) {
  writer.MoveTo(column, top);
  for (int row = top; row <= bottom; ++row) {
    writer.PutCell(cell);
    if (row < bottom) {
      writer.Down(1);
      writer.Left(1);
    }
  }
}

inline ScreenArt MakeMachineScreen() {
  const Canvas picture = MachinePicture();
  AnsiWriter writer;
  writer.Begin();
  writer.SetAttribute(Attr(LightGrey, Blue));
  writer.MoveTo(Columns, DeskRow - 1);
  writer.EraseDisplay(1);
  DrawColumn(writer, MonitorLeft, 1, MonitorBottom - 1, picture.At(MonitorLeft, 1));
  DrawColumn(writer, MonitorRight, 1, MonitorBottom - 1, picture.At(MonitorRight, 1));
  writer.Up(MonitorBottom - 2);
  writer.Paint(picture);
  writer.Finish();
  return {picture, writer.Bytes()};
}

}  // namespace art
