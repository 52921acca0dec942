// The text console: a window on the 80 x 25 screen in text memory at B800h, a cursor in it,
// and character output that wraps at the window's right edge and scrolls it at the bottom.
// Control characters CR, LF, backspace and bell act; every other code shows as its glyph.
//
// In mode 13h text goes where the VGA BIOS's teletype puts it: 8 x 8 glyphs drawn into
// graphics memory at A000h, 40 columns by 25 rows of them, wrapping at the right edge and
// scrolling the whole screen at the bottom, with the cursor counted in those cells. The text
// window does not apply there, as the BIOS knows nothing of it. That is how a runtime error
// reported while a picture is shown reaches the screen.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "pc/Font8x8.h"
#include "pc/Machine.h"
#include "pc/Trace.h"

namespace {

constexpr uint8_t Blank = ' ';
constexpr char Bell = BellCharacter;
constexpr char Backspace = BackspaceCharacter;
constexpr char LineFeed = LineFeedCharacter;
constexpr char CarriageReturn = CarriageReturnCharacter;

// The BIOS sounds the bell at 1,193,180 Hz / 1,331 = 896 Hz for about a quarter second.
constexpr uint16_t BellHz = 896;
constexpr int64_t BellNs = 250 * NsPerMs;

constexpr int GraphicsWidth = 320;
constexpr int GraphicsColumns = GraphicsWidth / GraphicsGlyphSize;  // 40
constexpr int GraphicsRows = 200 / GraphicsGlyphSize;               // 25
// The colour the teletype is given for the glyphs' pixels: white in mode 13h's default palette,
// as a report needs to be seen over whatever the picture left; the rest of a cell is colour 0.
constexpr uint8_t GraphicsTextColour = 15;

bool InGraphicsMode() { return Machine().Mode == GraphicsMode320x200; }

// The characters the console acts on instead of showing their glyphs, marked in a table of
// all 256 codes: it is looked up for every character written.
constexpr std::array<uint8_t, 256> ControlCharacters = [] {
  std::array<uint8_t, 256> table{};
  for (const char c : {Bell, Backspace, LineFeed, CarriageReturn}) table[uint8_t(c)] = 1;
  return table;
}();

constexpr uint8_t FirstGlyphOnly = 14;  // from here on every code shows as its glyph

bool IsControl(char c) { return uint8_t(c) < FirstGlyphOnly && ControlCharacters.data()[uint8_t(c)] != 0; }

uint8_t* Pixel(int x, int y) { return Machine().Memory.data() + GraphicsSegment * 16 + y * GraphicsWidth + x; }

// The eight pixels of a glyph's row for each of its 256 bit patterns.
constexpr std::array<std::array<uint8_t, GraphicsGlyphSize>, 256> GlyphRowPixels = [] {
  std::array<std::array<uint8_t, GraphicsGlyphSize>, 256> rows{};
  for (int pattern = 0; pattern < 256; ++pattern) {
    for (int bit = 0; bit < GraphicsGlyphSize; ++bit) {
      rows[size_t(pattern)][size_t(bit)] = (pattern & (0x80 >> bit)) != 0 ? GraphicsTextColour : 0;
    }
  }
  return rows;
}();

void DrawGlyph(uint8_t code, int column, int row) {
  const auto& glyph = Font8x8[code];
  for (int line = 0; line < GraphicsGlyphSize; ++line) {
    std::memcpy(Pixel(column * GraphicsGlyphSize, row * GraphicsGlyphSize + line),
                GlyphRowPixels[glyph[size_t(line)]].data(), GraphicsGlyphSize);
  }
}

// The scrolls copy row by row, each onto the one above it, top down, or the whole block
// through a copy of it: a move of the block onto itself is what the sanitizers' runtime does
// a byte at a time.
void ScrollGraphicsUp() {
  constexpr int RowBytes = GraphicsWidth * GraphicsGlyphSize;
  uint8_t* screen = Pixel(0, 0);
  for (int row = 0; row < GraphicsRows - 1; ++row) {
    std::memcpy(screen + row * RowBytes, screen + (row + 1) * RowBytes, RowBytes);
  }
  std::memset(screen + (GraphicsRows - 1) * RowBytes, 0, RowBytes);
}

void GraphicsNewLine() {
  MachineState& m = Machine();
  if (m.CursorY < GraphicsRows - 1) {
    ++m.CursorY;
  } else {
    ScrollGraphicsUp();
  }
}

uint8_t* Cell(int x, int y) { return Machine().Memory.data() + TextSegment * 16 + (y * TextColumns + x) * 2; }

// `count` blank cells from `cell` on, four cells to a store.
void FillCells(uint8_t* cell, int count) {
  if (count <= 0) return;
  const uint8_t blank[2] = {Blank, TextAttribute};
  uint8_t four[8];
  for (size_t at = 0; at < sizeof four; at += sizeof blank) std::memcpy(four + at, blank, sizeof blank);
  const size_t bytes = size_t(count) * 2;
  size_t at = 0;
  for (; at + sizeof four <= bytes; at += sizeof four) std::memcpy(cell + at, four, sizeof four);
  for (; at < bytes; at += sizeof blank) std::memcpy(cell + at, blank, sizeof blank);
}

void FillRow(int y, int fromX, int toX) { FillCells(Cell(fromX, y), toX - fromX + 1); }

void ScrollWindowUp() {
  MachineState& m = Machine();
  const size_t rowBytes = size_t(m.WindowRight - m.WindowLeft + 1) * 2;
  if (rowBytes == TextColumns * 2) {  // whole rows lie one after another: one block, through a copy
    std::array<uint8_t, TextScreenBytes> rows;
    const size_t bytes = size_t(m.WindowBottom - m.WindowTop) * rowBytes;
    std::memcpy(rows.data(), Cell(0, m.WindowTop + 1), bytes);
    std::memcpy(Cell(0, m.WindowTop), rows.data(), bytes);
  } else {
    for (int y = m.WindowTop; y < m.WindowBottom; ++y) {
      std::memcpy(Cell(m.WindowLeft, y), Cell(m.WindowLeft, y + 1), rowBytes);
    }
  }
  FillRow(m.WindowBottom, m.WindowLeft, m.WindowRight);
}

void NewLine() {
  MachineState& m = Machine();
  if (m.CursorY < m.WindowBottom) {
    ++m.CursorY;
  } else {
    ScrollWindowUp();
  }
}

void SoundBell() {
  ToneOn(BellHz);
  HostWaitUntil(NowNs() + BellNs, false);
  ToneOff();
}

// The glyphs from `next` on, up to the window's right edge (one, when the cursor is past it)
// or the first control character, into text memory at the cursor, which moves past them.
// Gives where it stopped.
const char* PutGlyphs(const char* next, const char* end) {
  MachineState& m = Machine();
  const ptrdiff_t room = std::max(m.WindowRight - m.CursorX + 1, 1);
  const char* const stop = next + std::min(room, end - next);
  const uint8_t attribute = TextAttribute;
  uint8_t* cell = Cell(m.CursorX, m.CursorY);
  const char* at = next;
  for (; at != stop && !IsControl(*at); ++at, cell += 2) {
    const uint8_t pair[2] = {uint8_t(*at), attribute};  // one store for the character and its attribute
    std::memcpy(cell, pair, sizeof pair);
  }
  m.CursorX += int(at - next);
  return at;
}

// The teletype of mode 13h: the same control characters, in the 40 x 25 cells of the screen.
void PutGraphicsCharacter(char c) {
  MachineState& m = Machine();
  // A cursor left outside the cells (moved there for the text mode) starts on the last row.
  m.CursorX = std::min(m.CursorX, GraphicsColumns - 1);
  m.CursorY = std::min(m.CursorY, GraphicsRows - 1);
  switch (c) {
    case Bell:
      SoundBell();
      return;
    case Backspace:
      if (m.CursorX > 0) --m.CursorX;
      return;
    case LineFeed:
      GraphicsNewLine();
      return;
    case CarriageReturn:
      m.CursorX = 0;
      return;
    default:
      break;
  }
  DrawGlyph(uint8_t(c), m.CursorX, m.CursorY);
  if (++m.CursorX >= GraphicsColumns) {
    m.CursorX = 0;
    GraphicsNewLine();
  }
}

void PutCharacter(char c) {
  if (InGraphicsMode()) {
    PutGraphicsCharacter(c);
    return;
  }
  MachineState& m = Machine();
  switch (c) {
    case Bell:
      SoundBell();
      return;
    case Backspace:
      if (m.CursorX > m.WindowLeft) --m.CursorX;
      return;
    case LineFeed:
      NewLine();
      return;
    case CarriageReturn:
      m.CursorX = m.WindowLeft;
      return;
    default:
      break;
  }
  uint8_t* cell = Cell(m.CursorX, m.CursorY);
  cell[0] = uint8_t(c);
  cell[1] = TextAttribute;
  if (++m.CursorX > m.WindowRight) {
    m.CursorX = m.WindowLeft;
    NewLine();
  }
}

}  // namespace

void ConsoleInit() {
  MachineState& m = Machine();
  TextAttribute = StartAttribute;
  m.WindowLeft = 0;
  m.WindowTop = 0;
  m.WindowRight = TextColumns - 1;
  m.WindowBottom = TextRows - 1;
}

void SetTextMode(uint8_t mode) {
  Registers r;
  r.AX = mode;  // AH = 00h, set video mode
  CallInterrupt(VideoInterrupt, r);
  ConsoleInit();
}

void SetWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > TextColumns || y2 > TextRows || x1 > x2 || y1 > y2) return;
  MachineState& m = Machine();
  m.WindowLeft = x1 - 1;
  m.WindowTop = y1 - 1;
  m.WindowRight = x2 - 1;
  m.WindowBottom = y2 - 1;
  m.CursorX = m.WindowLeft;
  m.CursorY = m.WindowTop;
}

TextWindow CurrentWindow() {
  const MachineState& m = Machine();
  return {m.WindowLeft + 1, m.WindowTop + 1, m.WindowRight + 1, m.WindowBottom + 1};
}

void ClearWindow() {
  MachineState& m = Machine();
  if (m.WindowRight - m.WindowLeft + 1 == TextColumns) {  // whole rows lie one after another
    FillCells(Cell(0, m.WindowTop), (m.WindowBottom - m.WindowTop + 1) * TextColumns);
  } else {
    for (int y = m.WindowTop; y <= m.WindowBottom; ++y) FillRow(y, m.WindowLeft, m.WindowRight);
  }
  m.CursorX = m.WindowLeft;
  m.CursorY = m.WindowTop;
}

void ClearToLineEnd() {
  MachineState& m = Machine();
  FillRow(m.CursorY, m.CursorX, m.WindowRight);
}

void MoveCursor(int x, int y) {
  MachineState& m = Machine();
  const int width = m.WindowRight - m.WindowLeft + 1;
  const int height = m.WindowBottom - m.WindowTop + 1;
  if (x < 1 || y < 1 || x > width || y > height) return;
  m.CursorX = m.WindowLeft + x - 1;
  m.CursorY = m.WindowTop + y - 1;
}

int CursorColumn() { return Machine().CursorX - Machine().WindowLeft + 1; }
int CursorRow() { return Machine().CursorY - Machine().WindowTop + 1; }

void SetForeground(uint8_t colour) {
  // A colour of 16 or more is the colour mod 16 blinking.
  const uint8_t blink = colour >= 16 ? 0x80 : 0x00;
  TextAttribute = uint8_t((TextAttribute & 0x70) | (colour & 0x0F) | blink);
}

void SetBackground(uint8_t colour) {
  TextAttribute = uint8_t((TextAttribute & 0x8F) | ((colour & 0x07) << 4));
}

void WriteText(std::string_view text) {
  if (InGraphicsMode()) {
    for (char c : text) PutGraphicsCharacter(c);
    return;
  }
  // Glyphs go into text memory a run at a time, as PutCharacter would put them one by one; a
  // control character and the wrap at the window's edge go through it.
  MachineState& m = Machine();
  const char* next = text.data();
  const char* const end = next + text.size();
  while (next != end) {
    if (IsControl(*next)) {
      PutCharacter(*next++);
      continue;
    }
    next = PutGlyphs(next, end);
    if (m.CursorX > m.WindowRight) {
      m.CursorX = m.WindowLeft;
      NewLine();
    }
  }
}

void WriteText(char character) { PutCharacter(character); }

void WriteLineEnd() {
  PutCharacter(CarriageReturn);
  PutCharacter(LineFeed);
}

void DelayMs(uint16_t milliseconds) {
  TraceEvent("delay %u", unsigned(milliseconds));
  HostWaitUntil(NowNs() + milliseconds * NsPerMs, false);
}

void ToneOn(uint16_t hertz) {
  Machine().ToneHz = hertz;
  if (Host* host = AttachedHostOrNone()) host->SpeakerTone(hertz);
  TraceEvent("tone %u", unsigned(hertz));
}

void ToneOff() {
  Machine().ToneHz = 0;
  if (Host* host = AttachedHostOrNone()) host->SpeakerTone(0);
  TraceEvent("tone off");
}
