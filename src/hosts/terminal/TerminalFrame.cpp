/*
 * Turns a DisplayState into a grid of terminal cells, and turns the difference between two grids
 * into the escape sequences that bring the terminal from one to the other. ComposeFrame fills a
 * blank grid with a request for a larger terminal, the picture or the text screen. FrameUpdate
 * then compares that grid with the one on show, row by row, with one CellWriter for all rows so
 * that colours carry over between them, and puts the cursor right last. Nothing is remembered
 * between calls, so the caller must pass as `shown` what the terminal really displays. LeaveFrame
 * and TextScreenLines serve the end of a session and plain line output.
 */
#include "hosts/terminal/TerminalFrame.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "texttables/Cp437.h"

namespace {

constexpr uint8_t BlinkBit = 0x80;
constexpr uint8_t CursorLineMask = 0x1F;
constexpr int PictureWidth = 320, PictureHeight = 200;
// The picture's proportions on screen; 320 x 200 is not 4:3, so its pixels are not square, while
// the half cells it is scaled to are taken as square.
constexpr int AspectWidth = 4, AspectHeight = 3;
// Unchanged cells between two changed ones are sent again when that is shorter than the
// cursor movement that would skip them.
constexpr int LongestResentGap = 4;

constexpr std::string_view HideCursor = "\x1b[?25l";
constexpr std::string_view ShowCursor = "\x1b[?25h";
constexpr std::string_view SteadyBlockCursor = "\x1b[2 q";
constexpr std::string_view SteadyUnderlineCursor = "\x1b[4 q";
constexpr std::string_view DefaultCursorStyle = "\x1b[0 q";
constexpr std::string_view DefaultColours = "\x1b[0m";

bool IsBlankCode(uint8_t code) { return code == 0x00 || code == ' ' || code == 0xFF; }

// A space on a coloured background is visible and counts as content; one on black or in the
// terminal's own colours does not.
bool IsBlank(const TerminalCell& cell) {
  return IsBlankCode(cell.Code) && (cell.TerminalColours || cell.Background == Rgb{});
}

// The lowest row with anything visible, or -1 when the whole frame is blank, which the callers
// test for.
int LastContentRow(const TerminalFrame& frame) {
  for (int row = frame.Rows - 1; row >= 0; --row) {
    for (int column = 0; column < frame.Columns; ++column) {
      if (!IsBlank(frame.At(column, row))) return row;
    }
  }
  return -1;
}

// Centred in `room` cells, as the picture is across and down.
int Centred(int room, int size) { return (room - size) / 2; }

TerminalCursor TextCursor(const DisplayState& state, TerminalPlace origin) {
  const bool inside = state.CursorX >= 0 && state.CursorX < TextColumns && state.CursorY >= 0 && state.CursorY < TextRows;
  if (!inside || !CursorVisible(state.CursorShape) || !state.CursorVisible) return {};
  return {true, origin.Column + state.CursorX, origin.Row + state.CursorY, BlockCursor(state.CursorShape)};
}

std::array<Rgb, 16> TextColours(const DisplayState& state) {
  std::array<Rgb, 16> colours;
  for (int c = 0; c < 16; ++c) colours[size_t(c)] = TextColour(state.Dac, uint8_t(c));
  return colours;
}

// A blinking character in its hidden phase shows as its background, as the VGA draws it.
TerminalCell TextCell(const DisplayState& state, const std::array<Rgb, 16>& colours, int column, int row) {
  // Two bytes per cell, the character and then its attribute. Attribute 9Eh gives foreground 14,
  // background 1 and blinking: the top bit is the blink flag, so the background has only three
  // bits.
  const size_t at = (size_t(row) * TextColumns + size_t(column)) * 2;
  const uint8_t code = state.Text[at], attribute = state.Text[at + 1];
  const bool hidden = (attribute & BlinkBit) != 0 && !state.BlinkVisible;
  return {hidden ? uint8_t(' ') : code, colours[attribute & 0x0F], colours[(attribute >> 4) & 0x07], false};
}

// Sets only the character codes, so the cells keep the colours of the blank frame. The text is cut
// to the width, and a terminal of one row gets the first line alone.
void ComposeRequest(int columns, int rows, TerminalFrame& frame) {
  const std::string lines[] = {
      "Please enlarge the terminal to at least " + std::to_string(TextColumns) + " x " + std::to_string(TextRows) + ".",
      "It is now " + std::to_string(columns) + " x " + std::to_string(rows) + "."};
  const int count = std::min(rows, 2);
  const int top = (rows - count) / 2;
  for (int i = 0; i < count; ++i) {
    const std::string& line = lines[i];
    const int width = std::min(columns, int(line.size()));
    const int left = (columns - width) / 2;
    for (int x = 0; x < width; ++x) frame.At(left + x, top + i).Code = uint8_t(line[size_t(x)]);
  }
}

struct Span {
  int First = 0, Last = 0;  // source pixels First..Last-1
};

// The source pixels each of `count` target pixels averages, for a scale either way.
std::vector<Span> Spans(int source, int count) {
  std::vector<Span> spans(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int first = i * source / count;
    // When enlarging, both ends can round to the same pixel: 200 pixels over 300 give 0 and 0 for
    // the first target. At least one pixel is kept, or the average would divide by zero.
    spans[size_t(i)] = {first, std::max(first + 1, (i + 1) * source / count)};
  }
  return spans;
}

// The picture scaled to `width` × `height` pixels, each the average of the pixels it covers.
std::vector<Rgb> ScalePicture(const DisplayState& state, int width, int height) {
  // The DAC is converted once here, so that the inner loop only looks colours up.
  std::array<Rgb, DacEntries> palette;
  for (int i = 0; i < DacEntries; ++i) palette[size_t(i)] = RgbOf(state.Dac[size_t(i)]);
  const std::vector<Span> columns = Spans(PictureWidth, width), rows = Spans(PictureHeight, height);
  std::vector<Rgb> scaled(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Span across = columns[size_t(x)], down = rows[size_t(y)];
      int red = 0, green = 0, blue = 0;
      for (int sy = down.First; sy < down.Last; ++sy) {
        for (int sx = across.First; sx < across.Last; ++sx) {
          const Rgb& c = palette[state.Pixels[size_t(sy) * PictureWidth + size_t(sx)]];
          red += c.Red, green += c.Green, blue += c.Blue;
        }
      }
      // Half of `n` is added before dividing, so the average rounds to the nearest level instead
      // of down.
      const int n = (across.Last - across.First) * (down.Last - down.First);
      scaled[size_t(y) * size_t(width) + size_t(x)] = {uint8_t((red + n / 2) / n), uint8_t((green + n / 2) / n),
                                                       uint8_t((blue + n / 2) / n)};
    }
  }
  return scaled;
}

void ComposePicture(const DisplayState& state, TerminalFrame& frame) {
  // Each cell shows two pixels, one above the other. A terminal of 80 x 25 has 50 pixel rows,
  // which allow a width of 66 and a height of 50, with 7 columns free on the left; one of 80 x 40
  // is limited by its width instead and gets 80 x 60, 10 pixel rows down.
  const int pixelRows = frame.Rows * 2;
  const int width = std::min(frame.Columns, pixelRows * AspectWidth / AspectHeight);
  const int height = std::min(pixelRows, (width * AspectHeight + AspectWidth / 2) / AspectWidth);
  const int left = Centred(frame.Columns, width), top = Centred(pixelRows, height);
  const std::vector<Rgb> scaled = ScalePicture(state, width, height);
  auto pixel = [&](int x, int y) {
    x -= left, y -= top;
    return x >= 0 && x < width && y >= 0 && y < height ? scaled[size_t(y) * size_t(width) + size_t(x)] : Rgb{};
  };
  for (int row = 0; row < frame.Rows; ++row) {
    for (int column = 0; column < frame.Columns; ++column) {
      const Rgb upper = pixel(column, row * 2), lower = pixel(column, row * 2 + 1);
      // The half block draws the upper pixel in the foreground and leaves the lower to the
      // background. Two equal pixels become a space, which needs no foreground colour sent.
      frame.At(column, row) = {upper == lower ? uint8_t(' ') : UpperHalfBlock, upper, lower, false};
    }
  }
}

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

// Takes positions from 0, while the terminal counts from 1: column 0, row 0 is sent as 1;1.
void MoveTo(std::string& out, int column, int row) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

// Sends cells, keeping track of the colours the terminal draws with so that each change is
// sent once.
class CellWriter {
 public:
  CellWriter(std::string& out, ColourDepth depth) : out_(out), depth_(depth) {}

  void Put(const TerminalCell& cell) {
    const uint32_t foreground = Encode(cell, cell.Foreground), background = Encode(cell, cell.Background);
    // A blank shows no foreground, so a change of it alone waits for a cell that does.
    const bool sendForeground = foreground != foreground_ && !IsBlankCode(cell.Code);
    const bool sendBackground = background != background_;
    if (sendForeground || sendBackground) {
      out_ += "\x1b[";
      if (sendForeground) AppendColour(foreground, 3);
      if (sendForeground && sendBackground) out_ += ';';
      if (sendBackground) AppendColour(background, 4);
      out_ += 'm';
      // Recorded only when sent: after a blank that skipped it, the next visible cell must still
      // be compared with the colour the terminal really has.
      if (sendForeground) foreground_ = foreground;
      background_ = background;
    }
    AppendCp437AsUtf8(out_, cell.Code);
  }

  void UseTerminalColours() {
    if (foreground_ == Default && background_ == Default) return;
    out_ += DefaultColours;
    foreground_ = background_ = Default;
  }

 private:
  // Both lie above any 24-bit colour or palette index, so they cannot be mistaken for one. Unknown
  // equals no encoded colour, which makes a new writer send its first background and first visible
  // foreground.
  static constexpr uint32_t Default = 1u << 24;
  static constexpr uint32_t Unknown = 1u << 25;

  // Colours are compared in this encoded form, so two RGB values that fall on the same palette
  // entry cause no new sequence.
  uint32_t Encode(const TerminalCell& cell, Rgb colour) const {
    if (cell.TerminalColours) return Default;
    if (depth_ == ColourDepth::Xterm256) return NearestXtermColour(colour);
    return uint32_t(colour.Red) << 16 | uint32_t(colour.Green) << 8 | colour.Blue;
  }

  // `layer` is 3 for the foreground, 4 for the background.
  void AppendColour(uint32_t colour, int layer) {
    // The layer is the first digit of the code: 3 leads to 39 (default) or 38 (a given colour), 4
    // to 49 or 48.
    AppendNumber(out_, layer);
    if (colour == Default) {
      out_ += '9';
    } else if (depth_ == ColourDepth::Xterm256) {
      out_ += "8;5;";
      AppendNumber(out_, int(colour));
    } else {
      out_ += "8;2;";
      AppendNumber(out_, int(colour >> 16));
      out_ += ';';
      AppendNumber(out_, int(colour >> 8 & 0xFF));
      out_ += ';';
      AppendNumber(out_, int(colour & 0xFF));
    }
  }

  std::string& out_;
  ColourDepth depth_;
  uint32_t foreground_ = Unknown, background_ = Unknown;
};

// Sends the changed cells of one row; true when any were.
bool UpdateRow(const TerminalFrame& shown, const TerminalFrame& next, int row, CellWriter& writer, std::string& out,
               bool& cursorHidden) {
  bool wrote = false;
  for (int column = 0; column < next.Columns;) {
    if (next.At(column, row) == shown.At(column, row)) {
      ++column;
      continue;
    }
    int last = column;
    // `last` moves on with each change found, so one run can bridge several gaps. After a change
    // at column 10, one at 15 joins the run (four cells between), but one at 16 starts a new run.
    for (int x = column + 1; x < next.Columns && x - last <= LongestResentGap + 1; ++x) {
      if (next.At(x, row) != shown.At(x, row)) last = x;
    }
    // Hidden once, before the first cell of the whole update, so that the cursor is not seen
    // jumping about; UpdateCursor shows it again.
    if (!cursorHidden && shown.Cursor.Shown) out += HideCursor, cursorHidden = true;
    MoveTo(out, column, row);
    for (int x = column; x <= last; ++x) writer.Put(next.At(x, row));
    wrote = true;
    column = last + 1;
  }
  return wrote;
}

void UpdateCursor(const TerminalCursor& shown, const TerminalCursor& next, bool cursorMoved, bool cursorHidden,
                  std::string& out) {
  // What the terminal has at this point, after any hiding by UpdateRow. A hidden cursor gets its
  // place and style first and is shown last, so it appears where it belongs; with nothing changed,
  // nothing is sent.
  const bool visible = shown.Shown && !cursorHidden;
  if (!next.Shown) {
    if (visible) out += HideCursor;
    return;
  }
  if (!visible || cursorMoved || next.Column != shown.Column || next.Row != shown.Row) {
    MoveTo(out, next.Column, next.Row);
  }
  if (!visible || next.Block != shown.Block) out += next.Block ? SteadyBlockCursor : SteadyUnderlineCursor;
  if (!visible) out += ShowCursor;
}

}  // namespace

// Neither size may be negative, as both are converted to unsigned for the cell count.
TerminalFrame BlankFrame(int columns, int rows) {
  TerminalFrame frame;
  frame.Columns = columns;
  frame.Rows = rows;
  frame.Cells.assign(size_t(columns) * size_t(rows), TerminalCell{});
  return frame;
}

bool FitsTextScreen(int columns, int rows) { return columns >= TextColumns && rows >= TextRows; }

TerminalPlace TextScreenOrigin(int columns, int rows) {
  return {std::max(0, Centred(columns, TextColumns)), std::max(0, Centred(rows, TextRows))};
}

// True when the cursor covers at least half the cell. Shape 0607h is 2 lines of 8, an underline;
// 0407h is 4 of 8, a block; 0D0Eh is 2 of 16, an underline. A start below the end line is no
// block.
bool BlockCursor(uint16_t shape) {
  const int start = shape >> 8 & CursorLineMask, end = shape & CursorLineMask;
  const int cellLines = end < 8 ? 8 : 16;  // shapes are given for 8-line cells or the VGA's 16
  return end >= start && 2 * (end - start + 1) >= cellLines;
}

TerminalFrame ComposeFrame(const DisplayState& state, int columns, int rows) {
  TerminalFrame frame = BlankFrame(columns, rows);
  // Tested before the mode, so a small terminal gets the request for pictures too, and
  // ComposeTextRows is not given a frame its rows would run out of.
  if (!FitsTextScreen(columns, rows)) {
    ComposeRequest(columns, rows, frame);
  } else if (state.Mode == GraphicsMode320x200) {
    ComposePicture(state, frame);
  } else {
    ComposeTextRows(state, std::bitset<TextRows>().set(), frame);
  }
  return frame;
}

// Only the rows set in `rows` are rewritten, and the others keep what the frame held; the cursor
// is renewed whatever the rows. The frame must pass FitsTextScreen.
void ComposeTextRows(const DisplayState& state, const std::bitset<TextRows>& rows, TerminalFrame& frame) {
  const std::array<Rgb, 16> colours = TextColours(state);
  const TerminalPlace origin = TextScreenOrigin(frame.Columns, frame.Rows);
  for (int row = 0; row < TextRows; ++row) {
    if (!rows.test(size_t(row))) continue;
    for (int column = 0; column < TextColumns; ++column) {
      frame.At(origin.Column + column, origin.Row + row) = TextCell(state, colours, column, row);
    }
  }
  frame.Cursor = TextCursor(state, origin);
}

// `shown` must have the size of `next`, as cells are compared place by place. The last colours
// stay set in the terminal afterwards; the next call starts with a new writer and does not rely on
// them.
std::string FrameUpdate(const TerminalFrame& shown, const TerminalFrame& next, ColourDepth depth) {
  std::string out;
  CellWriter writer(out, depth);
  bool cursorHidden = false, wrote = false;
  for (int row = 0; row < next.Rows; ++row) wrote |= UpdateRow(shown, next, row, writer, out, cursorHidden);
  UpdateCursor(shown.Cursor, next.Cursor, wrote, cursorHidden, out);
  return out;
}

// Leaves the cursor on a free line below the content. With content down to row 9, a program cursor
// on row 10 is kept, while one on row 5 gives a move to row 9 and a line break, which also scrolls
// if that was the bottom row.
std::string LeaveFrame(const TerminalFrame& shown, int programCursorRow) {
  std::string out(DefaultColours);
  const int lastRow = LastContentRow(shown);
  if (shown.Rows == 0) {
    // Nothing in place to go below: the cursor stays where the last output left it.
  } else if (programCursorRow > lastRow && programCursorRow < shown.Rows) {
    MoveTo(out, 0, programCursorRow);
  } else {
    MoveTo(out, 0, std::max(lastRow, 0));
    if (lastRow >= 0) out += "\r\n";
  }
  out += DefaultCursorStyle;
  out += ShowCursor;
  return out;
}

// Uses no cursor movement, so the lines can follow ordinary output. Blank rows at the bottom and
// blanks at line ends are left out, but blank rows between others remain as empty lines.
std::string TextScreenLines(const DisplayState& state, ColourDepth depth) {
  TerminalFrame screen = BlankFrame(TextColumns, TextRows);
  ComposeTextRows(state, std::bitset<TextRows>().set(), screen);
  std::string out(DefaultColours);
  CellWriter writer(out, depth);
  const int lastRow = LastContentRow(screen);
  for (int row = 0; row <= lastRow; ++row) {
    int last = TextColumns - 1;
    while (last >= 0 && IsBlank(screen.At(last, row))) --last;
    for (int column = 0; column <= last; ++column) writer.Put(screen.At(column, row));
    writer.UseTerminalColours();  // before the line ends, or the colour fills the rest of it
    out += "\r\n";
  }
  return out;
}
