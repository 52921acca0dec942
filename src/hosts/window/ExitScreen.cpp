/*
 * Turns the text memory of a display state into lines of UTF-8 with colour escapes. Blank cells
 * are first trimmed from the bottom of the screen and from the right of each row. The rest is then
 * walked cell by cell, and an escape is written just where a colour differs from the cell before.
 */
#include "hosts/window/ExitScreen.h"

#include <cstdio>

#include "texttables/Cp437.h"
#include "display/Renderer.h"

namespace {

constexpr uint8_t ForegroundMask = 0x0F;
constexpr uint8_t BackgroundMask = 0x07;  // bit 7 blinks, it does not brighten
constexpr const char* ResetColours = "\x1b[0m";

uint8_t CharacterAt(const DisplayState& state, int row, int column) {
  // A cell is two bytes, character then attribute: row 1, column 2 of 80 columns is at (80 + 2) *
  // 2 = 164.
  return state.Text[size_t(row * TextColumns + column) * 2];
}
uint8_t AttributeAt(const DisplayState& state, int row, int column) {
  return state.Text[size_t(row * TextColumns + column) * 2 + 1];
}

uint32_t Colour(const DisplayState& state, uint8_t textColour) {
  // Without the alpha bits black compares equal to 0 in IsBlank, and no colour can equal the
  // 0xFFFFFFFF that marks none set.
  return DacColour(state.Dac[TextColourDacEntry[textColour]]) & ~OpaqueAlpha;
}

// A cell that shows nothing on a black background, as the terminal's own blank does.
bool IsBlank(const DisplayState& state, int row, int column) {
  const uint8_t character = CharacterAt(state, row, column);
  const bool empty = character == ' ' || character == 0x00 || character == 0xFF;
  const uint8_t attribute = AttributeAt(state, row, column);
  return empty && Colour(state, (attribute >> 4) & BackgroundMask) == 0;
}

int LastShownColumn(const DisplayState& state, int row) {
  // Ends at -1 for a blank row, which the caller tests for and which makes its column loop write
  // nothing.
  int last = TextColumns - 1;
  while (last >= 0 && IsBlank(state, row, last)) --last;
  return last;
}

void AppendColour(std::string& out, int selector, uint32_t rgb) {
  char escape[32];
  std::snprintf(escape, sizeof escape, "\x1b[%d;2;%u;%u;%um", selector, unsigned(rgb >> 16 & 0xFF),
                unsigned(rgb >> 8 & 0xFF), unsigned(rgb & 0xFF));
  out += escape;
}

}  // namespace

std::string TextScreenForTerminal(const DisplayState& state) {
  std::string out;
  if (state.Mode == GraphicsMode320x200) return out;
  int lastRow = TextRows - 1;
  while (lastRow >= 0 && LastShownColumn(state, lastRow) < 0) --lastRow;
  for (int row = 0; row <= lastRow; ++row) {
    const int lastColumn = LastShownColumn(state, row);
    uint32_t foreground = 0xFFFFFFFF, background = 0xFFFFFFFF;  // none set yet on this row
    for (int column = 0; column <= lastColumn; ++column) {
      const uint8_t attribute = AttributeAt(state, row, column);
      const uint32_t fg = Colour(state, attribute & ForegroundMask);
      const uint32_t bg = Colour(state, (attribute >> 4) & BackgroundMask);
      if (fg != foreground) AppendColour(out, 38, foreground = fg);
      if (bg != background) AppendColour(out, 48, background = bg);
      AppendCp437AsUtf8(out, CharacterAt(state, row, column));
    }
    // Reset before the newline, so that a background does not run on into the next line; each row
    // therefore sets its colours anew.
    out += ResetColours;
    out += '\n';
  }
  return out;
}
