// What the terminal shows, cell by cell, and the bytes that bring it from one frame to the
// next. Every cell holds a code page 437 code and is sent as that code's printable glyph, so
// nothing of the machine's memory can reach the terminal as a control: ESC shows as ←.
//
// The text screen takes 80 × 25 cells in the middle of the terminal. Mode 13h is drawn as
// half-block cells, each an upper and a lower pixel, scaled to fill the terminal at 4:3: a
// terminal cell is about twice as tall as wide, so each half is about square. Both stand
// centred by one rule, an odd cell to spare going to the right and below, so that a screen
// and the picture it fades into share their middle.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "display/Display.h"
#include "hosts/terminal/TerminalColours.h"

constexpr uint8_t UpperHalfBlock = 0xDF;  // ▀ in code page 437

struct TerminalCell {
  uint8_t Code = ' ';
  Rgb Foreground, Background;
  bool TerminalColours = true;  // the terminal's own colours: outside the machine's screen
  bool operator==(const TerminalCell&) const = default;
};

struct TerminalCursor {
  bool Shown = false;
  int Column = 0, Row = 0;
  bool Block = false;  // else an underline
  bool operator==(const TerminalCursor&) const = default;
};

struct TerminalFrame {
  int Columns = 0, Rows = 0;
  std::vector<TerminalCell> Cells;  // row by row
  TerminalCursor Cursor;

  TerminalCell& At(int column, int row) { return Cells[size_t(row) * size_t(Columns) + size_t(column)]; }
  const TerminalCell& At(int column, int row) const {
    return Cells[size_t(row) * size_t(Columns) + size_t(column)];
  }
};

// A terminal of this size just after it was cleared.
TerminalFrame BlankFrame(int columns, int rows);

bool FitsTextScreen(int columns, int rows);

struct TerminalPlace {
  int Column = 0, Row = 0;
  bool operator==(const TerminalPlace&) const = default;
};

// Where the text screen's top left cell stands in a terminal of `columns` × `rows` that fits it.
TerminalPlace TextScreenOrigin(int columns, int rows);

// The display as a terminal of `columns` × `rows` shows it; a terminal too small for the
// text screen shows a request to enlarge it instead, whatever the mode.
TerminalFrame ComposeFrame(const DisplayState& state, int columns, int rows);
// Composes again only `rows` of the text screen, and the cursor, in a text-mode frame.
void ComposeTextRows(const DisplayState& state, const std::bitset<TextRows>& rows, TerminalFrame& frame);

// Whether the cursor shape covers half its cell or more: the terminal shows it as a block.
bool BlockCursor(uint16_t shape);

// The bytes that change what a terminal shows from `shown` (of the same size) to `next`:
// only cells that differ are sent, and the cursor when it changed.
std::string FrameUpdate(const TerminalFrame& shown, const TerminalFrame& next, ColourDepth depth);

// The bytes that leave the terminal as a shell expects it: default colours, the cursor
// shown in its usual shape, on a fresh line below all that `shown` holds, or on the
// program's cursor row (0-based) when that is lower. With a frame of no rows the cursor
// stays where it is.
std::string LeaveFrame(const TerminalFrame& shown, int programCursorRow);

// The text screen as lines of coloured text for a terminal too small to show it in place:
// printed from where the cursor is, each line ending at its last visible cell.
std::string TextScreenLines(const DisplayState& state, ColourDepth depth);
