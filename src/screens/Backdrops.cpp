// The two backdrops, drawn at compile time. Other code writes onto fixed cells of them:
// the main loop the issue title on row 2 of the main backdrop, the menu bar its titles on
// the line of row 5 and its subtitles on the blue bar of row 24; the article reader the
// title behind "Title:", the author behind "Author:", the percentage bar between "0%" and
// "100%" and the text into the window of columns 4 to 76, rows 6 to 24. The ornaments
// around them are free.
#include <string_view>

#include "screens/Colours.h"
#include "screens/Screens.h"

namespace {

// Attributes: foreground colour, background colour << 4; a bare colour is on black.
constexpr uint8_t BarCells = LightBlue | Blue << 4;

constexpr uint8_t Horizontal = 0xC4, Vertical = 0xB3, Dot = 0xF9, LowerHalf = 0xDC, FullBlock = 0xDB;

struct Canvas {
  TextScreen Cells{};

  constexpr void Put(int column, int row, uint8_t character, uint8_t attribute) {
    const int at = ((row - 1) * TextColumns + column - 1) * 2;
    Cells[at] = character;
    Cells[at + 1] = attribute;
  }
  constexpr void Fill(int row, int from, int to, uint8_t character, uint8_t attribute) {
    for (int c = from; c <= to; ++c) Put(c, row, character, attribute);
  }
  constexpr void Text(int column, int row, std::string_view text, uint8_t attribute) {
    for (char c : text) Put(column++, row, uint8_t(c), attribute);
  }
  constexpr void Blank(uint8_t attribute) {
    for (int row = 1; row <= TextRows; ++row) Fill(row, 1, TextColumns, ' ', attribute);
  }
};

// A corner piece in columns 1 to 3 and its broken line fading out towards the middle; the
// same mirrored on the right, ending in column 68.
constexpr void Ornament(Canvas& c, int row, bool top) {
  const uint8_t left = top ? 0xDA : 0xC0, right = top ? 0xBF : 0xD9;
  c.Put(1, row, left, White);
  c.Put(2, row, Horizontal, White);
  c.Put(3, row, right, White);
  constexpr uint8_t Line[8] = {Horizontal, Horizontal, Dot, Horizontal, Dot, ' ', Dot, ' '};
  constexpr uint8_t Shade[8] = {LightBlue, LightBlue, LightBlue, LightGrey, LightGrey, LightGrey, DarkGrey, DarkGrey};
  for (int i = 0; i < 8; ++i) {
    c.Put(4 + i, row, Line[i], Shade[i]);
    c.Put(77 - i, row, Line[i], Shade[i]);
  }
  c.Put(68, row, Dot, DarkGrey);
  c.Put(78, row, left, White);
  c.Put(79, row, Horizontal, White);
  c.Put(80, row, right, White);
}

// Dim blue marks down the screen's side columns.
constexpr void SideMarks(Canvas& c, int firstRow, std::string_view marks) {
  for (size_t i = 0; i < marks.size(); ++i) {
    const uint8_t mark = marks[i] == '|' ? Vertical : marks[i] == '.' ? Dot : uint8_t(marks[i]);
    c.Put(1, firstRow + int(i), mark, Blue);
    c.Put(80, firstRow + int(i), mark, Blue);
  }
}

constexpr TextScreen DrawMainBackdrop() {
  Canvas c;
  c.Blank(LightGrey);
  Ornament(c, 1, true);
  Ornament(c, 3, false);
  c.Put(1, 4, Vertical, LightBlue);
  c.Fill(4, 5, 76, LowerHalf, LightBlue);
  c.Put(80, 4, Vertical, LightBlue);
  c.Put(1, 5, Vertical, Blue);
  c.Put(5, 5, 0xC0, LightBlue);
  c.Fill(5, 6, 75, Horizontal, LightBlue);
  c.Put(76, 5, 0xD9, LightBlue);
  c.Put(80, 5, Vertical, Blue);
  for (int row = 6; row <= 22; ++row) c.Fill(row, 1, TextColumns, ' ', Magenta);
  SideMarks(c, 6, "|:. .");
  SideMarks(c, 18, ". .:|");
  Ornament(c, 23, true);
  c.Put(1, 24, 0xC3, LightBlue);
  c.Fill(24, 3, 78, FullBlock, Blue);
  c.Put(80, 24, 0xB4, LightBlue);
  Ornament(c, 25, false);
  return c.Cells;
}

constexpr void RuleAcross(Canvas& c, int row, uint8_t left, uint8_t right) {
  c.Put(1, row, left, LightBlue);
  c.Put(2, row, Horizontal, LightBlue);
  c.Put(3, row, 0xC5, LightBlue);
  c.Fill(row, 4, 77, Horizontal, DarkGrey);
  c.Put(78, row, 0xC5, LightBlue);
  c.Put(79, row, Horizontal, LightBlue);
  c.Put(80, row, right, LightBlue);
}

constexpr TextScreen DrawArticleBackdrop() {
  Canvas c;
  c.Blank(LightGrey);
  Ornament(c, 2, true);
  c.Text(13, 2, "Title:", White);
  RuleAcross(c, 3, 0xC3, 0xB4);
  Ornament(c, 4, false);
  c.Text(13, 4, "Author:", White);
  c.Text(49, 4, "0%", LightGrey);
  c.Fill(4, 52, 61, ' ', BarCells);
  c.Text(63, 4, "100%", LightGrey);
  SideMarks(c, 5, "|:..");
  for (int column : {1, 78}) {
    c.Put(column, 24, 0xDA, LightBlue);
    c.Put(column + 1, 24, Horizontal, LightBlue);
    c.Put(column + 2, 24, 0xBF, LightBlue);
  }
  RuleAcross(c, 25, 0xC0, 0xD9);
  return c.Cells;
}

}  // namespace

constinit const TextScreen MainBackdrop = DrawMainBackdrop();
constinit const TextScreen ArticleBackdrop = DrawArticleBackdrop();
