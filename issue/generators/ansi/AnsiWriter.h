// Writes an ANSI screen as escape sequences while keeping a model of what the reader's
// interpreter and console will make of them: the screen, the cursor, the attribute, the
// bright and reverse flags and the saved cursor. The model lets a screen mix hand-placed
// sequences (fills, frames drawn with relative moves) with a final pass that writes only the
// cells still differing from the intended picture.
//
// Facts of the reader the model follows: every erase stops at column 80 and row 24; a move
// outside the screen leaves the cursor where it is, except that targets left of column 1 or
// above row 1 stop there; writing in column 80 moves the cursor to the next row at once; a
// line end or a write that leaves row 25 scrolls the screen, which a screen must never do;
// and "bright" (1) stays on until a reset (0), so a dark foreground after a bright one needs
// a reset first.
#pragma once

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Canvas.h"

namespace art {

constexpr int ScreenRows = 25;  // the console's rows; the art keeps off the last
constexpr int NoColumn = 0;

struct ModelState {
  std::array<Cell, Columns * ScreenRows> Screen{};
  int Column = 1, Row = 1;
  uint8_t Attribute = Attr(LightGrey);
  bool Bold = false, Reverse = false;
  int SavedColumn = 1, SavedRow = 1;
};

class AnsiWriter {
 public:
  const std::string& Bytes() const { return bytes_; }
  const ModelState& Model() const { return model_; }
  Cell ModelAt(int column, int row) const { return model_.Screen[Index(column, row)]; }

  // A screen clears rows 1 to 24 (and so the show's "Loading...") and drops whatever
  // renditions the screen shown before it left in force.
  void Begin() {
    EraseDisplay(2);
    Rendition({0});
  }
  // Plain colours for the prompt the show writes afterwards, and a final line end that leaves
  // the cursor on row 25 at most.
  void Finish() {
    Rendition({0});
    if (model_.Row == ScreenRows) Up(1);
    LineEnd();
  }

  // ---- Cursor -------------------------------------------------------------------------------
  void MoveTo(int column, int row, bool withF = false) {
    std::string params;
    if (row != 1 || column != 1) params = std::to_string(row);
    if (column != 1) params += ";" + std::to_string(column);
    Emit(params, withF ? 'f' : 'H');
    MoveClamped(column, row);
  }
  void Up(int n) { Relative(n, 'A', 0, -n); }
  void Down(int n) { Relative(n, 'B', 0, n); }
  void Right(int n) { Relative(n, 'C', n, 0); }
  void Left(int n) { Relative(n, 'D', -n, 0); }
  void Save() {
    Emit("", 's');
    model_.SavedColumn = model_.Column;
    model_.SavedRow = model_.Row;
  }
  void Restore() {
    Emit("", 'u');
    MoveCursor(model_.SavedColumn, model_.SavedRow);
  }
  // Carriage return and line feed: the end of a row of the file.
  void LineEnd() {
    if (model_.Row == ScreenRows) throw std::logic_error("a line end on row 25 scrolls the screen");
    bytes_ += "\r\n";
    model_.Column = 1;
    ++model_.Row;
  }

  // ---- Erasing ------------------------------------------------------------------------------
  // 0 from the cursor to the end of row 24, 1 from the top to the cursor, 2 rows 1 to 24.
  void EraseDisplay(int mode) {
    Emit(std::to_string(mode), 'J');
    const int column = model_.Column, row = model_.Row;
    if (mode == 0) EraseArea(column, row, Columns, Rows);
    if (mode == 1) EraseArea(1, 1, column, row);
    if (mode == 2) {
      for (int r = 1; r <= Rows; ++r) Blanks(1, Columns, r);
      model_.Column = model_.Row = 1;
    }
  }
  // 0 from the cursor to the row's end, 1 from the row's start to the cursor, 2 the row.
  void EraseLine(int mode) {
    Emit(mode == 0 ? "" : std::to_string(mode), 'K');
    const int column = model_.Column, row = model_.Row;
    if (mode == 0) Blanks(column, Columns, row);
    if (mode == 1) EraseArea(1, row, column, row);
    if (mode == 2) EraseArea(1, row, Columns, row);
  }

  // ---- Colours ------------------------------------------------------------------------------
  void Rendition(const std::vector<int>& params) {
    std::string text;
    for (int p : params) text += (text.empty() ? "" : ";") + std::to_string(p);
    Emit(text, 'm');
    ApplyRendition(model_, params);
  }
  // The shortest rendition that gives exactly `attribute`: colour codes from the state as it
  // is, or after a reset, or after turning reverse off. An empty rendition is never written,
  // since the reader takes ESC[m for "bright".
  void SetAttribute(uint8_t attribute) {
    if (model_.Attribute == attribute && !model_.Reverse) return;
    const std::array<std::vector<int>, 3> prefixes = {std::vector<int>{}, std::vector<int>{0}, std::vector<int>{27}};
    std::vector<int> best;
    for (const std::vector<int>& prefix : prefixes) {
      ModelState trial = model_;
      ApplyRendition(trial, prefix);
      std::vector<int> colours;
      AppendColourParams(trial, attribute, colours);
      ApplyRendition(trial, colours);
      if (trial.Attribute != attribute || trial.Reverse) continue;
      std::vector<int> params = prefix;
      params.insert(params.end(), colours.begin(), colours.end());
      if (best.empty() || Cost(params) < Cost(best)) best = params;
    }
    if (best.empty()) throw std::logic_error("no rendition reaches the attribute");
    Rendition(best);
  }

  // ---- Text ---------------------------------------------------------------------------------
  void Put(uint8_t character) {
    for (uint8_t control : {7, 8, 10, 12, 13, 26, 27}) {
      if (character == control) throw std::logic_error("a control code in the art");
    }
    bytes_ += char(character);
    model_.Screen[Index(model_.Column, model_.Row)] = Cell{character, model_.Attribute};
    if (++model_.Column > Columns) {
      if (model_.Row == ScreenRows) throw std::logic_error("a write at the end of row 25 scrolls");
      model_.Column = 1;
      ++model_.Row;
    }
  }
  void Text(std::string_view cp437) {
    for (char c : cp437) Put(uint8_t(c));
  }
  // A cell as the picture has it, with only the colours that show changed.
  void PutCell(Cell target) {
    SetAttribute(NeededAttribute(target));
    Put(target.Char);
  }

  // ---- The final pass -----------------------------------------------------------------------
  // Writes every cell of rows `top` to `bottom` that does not yet look as `picture` has it.
  void Paint(const Canvas& picture, int top = 1, int bottom = Rows) {
    for (int row = top; row <= bottom; ++row) PaintRow(picture, row);
  }

 private:
  static size_t Index(int column, int row) { return size_t((row - 1) * Columns + column - 1); }
  static int Cost(const std::vector<int>& params) {
    int cost = 3;
    for (int p : params) cost += int(std::to_string(p).size()) + 1;
    return cost;
  }

  void Emit(const std::string& params, char final) {
    bytes_ += "\x1b[";
    bytes_ += params;
    bytes_ += final;
  }
  void MoveCursor(int column, int row) {
    if (column < 1 || row < 1 || column > Columns || row > ScreenRows) return;
    model_.Column = column;
    model_.Row = row;
  }
  void MoveClamped(int column, int row) { MoveCursor(std::max(column, 1), std::max(row, 1)); }
  void Relative(int n, char final, int dx, int dy) {
    Emit(n == 1 ? "" : std::to_string(n), final);
    MoveClamped(model_.Column + dx, model_.Row + dy);
  }
  // Blanks in the current attribute on one row, columns `first` to `last`.
  void Blanks(int first, int last, int row) {
    for (int c = first; c <= last; ++c) model_.Screen[Index(c, row)] = Cell{Blank, model_.Attribute};
  }
  void EraseArea(int x1, int y1, int x2, int y2) {
    if (y1 == y2) {
      Blanks(x1, x2, y1);
      return;
    }
    Blanks(x1, Columns, y1);
    for (int r = y1 + 1; r < y2; ++r) Blanks(1, Columns, r);
    Blanks(1, x2, y2);
  }

  static uint8_t Swapped(uint8_t a) { return uint8_t((a << 4) | (a >> 4)); }
  static void ApplyRendition(ModelState& m, const std::vector<int>& params) {
    static constexpr std::array<uint8_t, 8> PcColour = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int p : params) {
      uint8_t a = m.Reverse ? Swapped(m.Attribute) : m.Attribute;
      const uint8_t fg = a & 0x0F, bg = a & 0xF0;
      if (p == 0) a = 0x07, m.Reverse = false, m.Bold = false;
      if (p == 1 || p == 4) m.Bold = true;
      if (p == 5) a |= 0x80;
      if (p == 7) m.Reverse = true;
      if (p == 8) a = 0x00;
      if (p == 27) m.Reverse = false;
      if (p >= 30 && p <= 37) a = uint8_t(bg | PcColour[size_t(p - 30)]);
      if (p >= 40 && p <= 47) a = uint8_t(fg | PcColour[size_t(p - 40)] << 4);
      if (m.Reverse) a = Swapped(a) & 0x7F;
      if (m.Bold) a |= 0x08;
      m.Attribute = a;
    }
  }
  // Colour parameters that take `m` (after any reset) to `attribute`. A foreground code
  // drops the intensity bit and "bright" sets it again; a background code drops blink.
  static void AppendColourParams(const ModelState& m, uint8_t attribute, std::vector<int>& params) {
    static constexpr std::array<int, 8> AnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};
    const uint8_t a = m.Attribute;
    const bool bright = attribute & 0x08, blink = attribute & 0x80;
    if (bright && !m.Bold) params.push_back(1);
    if ((a & 0x07) != (attribute & 0x07) || (!bright && (a & 0x08))) params.push_back(30 + AnsiColour[attribute & 7]);
    bool background = false;
    if ((a & 0x70) != (attribute & 0x70) || ((a & 0x80) && !blink)) {
      params.push_back(40 + AnsiColour[(attribute >> 4) & 7]);
      background = true;
    }
    if (blink && (!(a & 0x80) || background)) params.push_back(5);
  }
  // The attribute to write `target` with: the current one where its difference cannot show.
  uint8_t NeededAttribute(Cell target) const {
    const uint8_t current = model_.Attribute;
    if (LooksSame(Cell{target.Char, current}, target)) return current;
    if (target.Char == Blank) return uint8_t((current & 0x0F) | (target.Attribute & 0x70));
    if (target.Char == FullBlock) return uint8_t((target.Attribute & 0x8F) | (current & 0x70));
    return target.Attribute;
  }

  bool Differs(const Canvas& picture, int column, int row) const {
    return !LooksSame(ModelAt(column, row), picture.At(column, row));
  }
  // The first column of the row's tail of blanks of one background, when that tail needs
  // writing and an erase to the row's end is worth it; NoColumn otherwise.
  int ErasableTail(const Canvas& picture, int row) const;
  void GoTo(int column, int row);
  void PaintCorner(const Canvas& picture);
  void PaintRow(const Canvas& picture, int row);

  std::string bytes_;
  ModelState model_;
};

inline int AnsiWriter::ErasableTail(const Canvas& picture, int row) const {
  const Cell last = picture.At(Columns, row);
  if (last.Char != Blank) return NoColumn;
  int first = Columns;
  while (first > 1) {
    const Cell c = picture.At(first - 1, row);
    if (c.Char != Blank || BackgroundOf(c.Attribute) != BackgroundOf(last.Attribute)) break;
    --first;
  }
  int differing = 0;
  for (int c = first; c <= Columns; ++c) differing += Differs(picture, c, row) ? 1 : 0;
  return differing >= 3 || (differing > 0 && row == Rows && Differs(picture, Columns, row)) ? first : NoColumn;
}

// The cheapest way there: rewriting a few cells that already look right, a relative move,
// line ends, or an absolute position.
inline void AnsiWriter::GoTo(int column, int row) {
  const int c = model_.Column, r = model_.Row;
  if (c == column && r == row) return;
  auto digits = [](int n) { return n == 1 ? 0 : int(std::to_string(n).size()); };
  const int absolute = 3 + int(std::to_string(row).size()) + (column == 1 ? 0 : 1 + int(std::to_string(column).size()));
  if (row == r) {
    const int relative = 3 + digits(std::abs(column - c));
    if (relative <= absolute) return column > c ? Right(column - c) : Left(c - column);
    return MoveTo(column, row);
  }
  if (row > r && r < ScreenRows) {
    const int byLineEnds = 2 * (row - r) + (column == 1 ? 0 : 3 + digits(column - 1));
    if (byLineEnds <= absolute) {
      for (int k = r; k < row; ++k) LineEnd();
      if (column > 1) Right(column - 1);
      return;
    }
  }
  MoveTo(column, row);
}

// The last cell of row 24: writing it puts the cursor on row 25, where a line end would
// scroll, so it is written at the start of a row of the file of its own (no long row is cut
// between it and the move back up).
inline void AnsiWriter::PaintCorner(const Canvas& picture) {
  if (!Differs(picture, Columns, Rows)) return;
  if (model_.Row < ScreenRows) LineEnd();
  MoveTo(Columns, Rows);
  PutCell(picture.At(Columns, Rows));
  Up(1);
}

inline void AnsiWriter::PaintRow(const Canvas& picture, int row) {
  const int tail = ErasableTail(picture, row);
  if (row == Rows && tail == NoColumn) PaintCorner(picture);
  const int end = tail == NoColumn ? Columns : tail - 1;
  for (int column = 1; column <= end; ++column) {
    if (!Differs(picture, column, row)) continue;
    // Rewriting up to three cells that already look right is cheaper than a move past them.
    const bool near = model_.Row == row && column > model_.Column && column - model_.Column <= 3;
    bool bridged = near;
    for (int k = model_.Column; near && k < column; ++k) {
      bridged = bridged && LooksSame(Cell{picture.At(k, row).Char, model_.Attribute}, picture.At(k, row));
    }
    if (bridged) {
      while (model_.Column < column) Put(picture.At(model_.Column, row).Char);
    }
    GoTo(column, row);
    PutCell(picture.At(column, row));
  }
  if (tail != NoColumn) {
    GoTo(tail, row);
    SetAttribute(uint8_t((model_.Attribute & 0x0F) | (picture.At(tail, row).Attribute & 0x70)));
    EraseLine(0);
  }
}

// A screen as the reader should show it and the bytes of its .ans file.
struct ScreenArt {
  Canvas Picture;
  std::string Bytes;
};

// A picture written by the final pass alone.
inline ScreenArt EncodePicture(const Canvas& picture) {
  AnsiWriter writer;
  writer.Begin();
  writer.Paint(picture);
  writer.Finish();
  return {picture, writer.Bytes()};
}

}  // namespace art
