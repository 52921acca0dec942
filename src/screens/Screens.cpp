#include "screens/Screens.h"

#include <cstring>

#include "screens/Colours.h"

namespace {


constexpr uint8_t BoxTopLeft = 0xD5, BoxTopRight = 0xB8, BoxBottomLeft = 0xD4, BoxBottomRight = 0xBE;
constexpr uint8_t BoxHorizontal = 0xCD, BoxVertical = 0xB3;

constexpr int CentreWidth = 79;
constexpr int PromptColumn = 34, PromptRow = 25;
constexpr uint8_t PulseColours[] = {Black, DarkGrey, LightGrey, White, LightGrey, DarkGrey};
constexpr uint16_t PulseStepMs = 100;

uint8_t* TextMemory() { return MemBlock(TextSegment, 0, TextScreenBytes); }

void WriteRepeated(uint8_t character, int count) {
  for (int i = 0; i < count; ++i) WriteText(char(character));
}

}  // namespace

void DecodeCrunchedScreen(const uint8_t* source, size_t length, uint8_t* destination) {
  uint8_t attribute = 0;
  size_t lineStart = 0;  // in cells
  size_t position = 0;
  auto put = [&](uint8_t character) {
    // The stream may run on past the last row; the screen ends there.
    if (position < size_t(TextColumns * TextRows)) {
      destination[position * 2] = character;
      destination[position * 2 + 1] = attribute;
    }
    ++position;
  };
  size_t i = 0;
  while (i < length) {
    const uint8_t code = source[i++];
    if (code <= CrunchLastForeground) {
      attribute = uint8_t((attribute & 0xF0) | code);
    } else if (code <= CrunchLastBackground) {
      attribute = uint8_t((attribute & 0x0F) | (code - CrunchFirstBackground) << 4);
    } else if (code == CrunchLineStep) {
      lineStart += TextColumns;
      position = lineStart;
    } else if (code == CrunchBlankRun) {
      if (i >= length) break;  // a stream cut inside an operand ends there
      for (int n = source[i++] + 1; n > 0; --n) put(' ');
    } else if (code == CrunchCharRun) {
      if (i + 1 >= length) break;
      const int count = source[i] + 1;
      const uint8_t character = source[i + 1];
      i += 2;
      for (int n = count; n > 0; --n) put(character);
    } else {
      put(code);
    }
  }
}

void ShowMainBackdrop() { std::memcpy(TextMemory(), MainBackdrop.data(), TextScreenBytes); }

void ShowArticleBackdrop() { std::memcpy(TextMemory(), ArticleBackdrop.data(), TextScreenBytes); }

void DrawDialogBox(uint8_t topRow, uint8_t leftColumn, uint8_t width, uint8_t height) {
  MoveCursor(leftColumn, topRow);
  WriteText(char(BoxTopLeft));
  WriteRepeated(BoxHorizontal, width - 2);
  WriteText(char(BoxTopRight));
  for (int row = topRow + 1; row <= topRow + height - 2; ++row) {
    MoveCursor(leftColumn, row);
    WriteText(char(BoxVertical));
    MoveCursor(leftColumn + width - 1, row);
    WriteText(char(BoxVertical));
  }
  MoveCursor(leftColumn, topRow + height - 1);
  WriteText(char(BoxBottomLeft));
  WriteRepeated(BoxHorizontal, width - 2);
  WriteText(char(BoxBottomRight));
}

void WriteCentred(std::string_view text) {
  WriteRepeated(' ', (CentreWidth - int(text.size())) / 2);
  WriteText(text);
  WriteLineEnd();
}

void ClearToColumn(uint8_t column, uint8_t row, uint8_t lastColumn) {
  MoveCursor(column, row);
  // At least one blank; stop once the last column is written, or when the cursor can go no
  // further right (the last column of the window wraps it to the next row).
  int written = 0;
  do {
    WriteText(' ');
    ++written;
  } while (CursorColumn() - 1 != lastColumn && written < TextColumns);
}

void PulsePrompt(std::string_view prompt) {
  // The prompt stands on the screen's row 25 whatever window the art left (a form feed leaves
  // rows 1 to 23, where row 25 cannot be reached); that window, and the cursor in it, are
  // given back for what comes after.
  const TextWindow art = CurrentWindow();
  const bool fullScreen = art.Left == 1 && art.Top == 1 && art.Right == TextColumns && art.Bottom == TextRows;
  const int artColumn = CursorColumn(), artRow = CursorRow();
  if (!fullScreen) SetWindow(1, 1, TextColumns, TextRows);
  for (uint8_t colour : PulseColours) {
    if (KeyAvailable()) continue;
    MoveCursor(PromptColumn, PromptRow);
    SetForeground(colour);
    WriteText(prompt);
    DelayMs(PulseStepMs);
  }
  if (!fullScreen) {
    SetWindow(art.Left, art.Top, art.Right, art.Bottom);
    MoveCursor(artColumn, artRow);
  }
}
