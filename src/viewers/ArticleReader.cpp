// The article reader: one article of ZARPH.TDF in a window of 18 lines on the article
// backdrop, a header with its title and author, and a ten-cell bar of how far the view has
// got. The cursor keys scroll; Escape leaves.
#include "viewers/ArticleReader.h"

#include <cmath>
#include <cstring>

#include "pc/Platform.h"
#include "screens/Colours.h"
#include "screens/Cursor.h"
#include "screens/Screens.h"
#include "screens/Settings.h"
#include "viewers/Gallery.h"
#include "viewers/Records.h"

int16_t TopLine = 1;
int16_t LastLine = 0;
int16_t NextLine = 1;

namespace {

constexpr int ViewLines = 18;
constexpr int BarCells = 10;
constexpr int PercentPerCell = 10;
constexpr uint32_t ArticleLinesSize = LineSlots * LineSlotSize;  // 24,300

// The text window, and the header's fields on the backdrop.
constexpr int WindowLeft = ArticleWindowLeft, WindowTop = 6, WindowRight = ArticleWindowRight, WindowBottom = 24;
constexpr int TitleColumn = 20, TitleRow = 2, AuthorColumn = 21, AuthorRow = 4;
constexpr int BarColumn = 52, BarLastColumn = 61;
constexpr uint8_t BarFilled = 0xB2;  // dark shade

// Scan codes of the keys the reader acts on.
constexpr uint8_t KeyUp = PcKey::Up, KeyDown = PcKey::Down, KeyPageUp = PcKey::PageUp;
constexpr uint8_t KeyPageDown = PcKey::PageDown, KeyHome = PcKey::Home, KeyEnd = PcKey::End;
constexpr uint8_t KeyEscape = PcKeyChar::Escape;

constexpr std::string_view LoadingMessage = ".\xFA\xFE Loading \xFE\xFA.";  // .·■ Loading ■·.

HeapBlock ArticleLines;
bool Leaving = false;

}  // namespace

void ResetViewerState() {
  TopLine = 1;
  LastLine = 0;
  NextLine = 1;
  ArticleLines = HeapBlock();  // a new heap's: only forgotten
  Leaving = false;
  TargetPalette = {};
  RecordBuffer = {};
}

namespace {

const bool ResetAtPowerOn = AtPowerOn(ResetViewerState);

std::string_view ArticleLine(int line) {
  const uint8_t* slot = ArticleLines.Data() + (line - 1) * LineSlotSize;
  return {reinterpret_cast<const char*>(slot + 1), slot[0]};
}

}  // namespace

void LoadArticle(uint8_t recordNumber) {
  DataFile file;
  OpenArchive(file, ArticleFileName, ContentRecordSize);
  PositionArchive(file, recordNumber);
  WriteText(LoadingMessage);
  WriteLineEnd();
  ReadContentRecord(file);
  ArticleLines = HeapBlock(ArticleLinesSize);
  for (int i = 1; i <= UsedLines(RecordBuffer); ++i) {
    const std::string_view text = RecordBuffer.Lines[i - 1];  // at most 80 characters
    uint8_t* slot = ArticleLines.Data() + (i - 1) * LineSlotSize;
    slot[0] = uint8_t(text.size());
    std::memcpy(slot + 1, text.data(), text.size());
  }
  CloseArchive(file);
  ClearWindow();
}

void DrawArticleLines() {
  while (NextLine != TopLine + ViewLines && NextLine <= LastLine) {
    WriteText(ArticleLine(NextLine));
    WriteLineEnd();
    ++NextLine;
  }
}

int ArticlePercentage(int nextLine, int lineCount) {
  // An article without lines has nothing to be through: the bar stays empty.
  if (lineCount <= 0) return 0;
  const int16_t product = int16_t((nextLine - 1) * 100);
  return int(std::floor(double(product) / lineCount + 0.5));
}

void DrawArticleHeader() {
  const int column = CursorColumn(), row = CursorRow();
  SetWindow(1, 1, TextColumns, TextRows);
  SetForeground(White);
  SetBackground(Black);
  MoveCursor(TitleColumn, TitleRow);
  WriteText(RecordBuffer.Title);
  MoveCursor(AuthorColumn, AuthorRow);
  WriteText(RecordBuffer.Author);
  MoveCursor(BarColumn, AuthorRow);
  SetForeground(LightBlue);
  SetBackground(Blue);
  const int percentage = ArticlePercentage(NextLine, LastLine);
  for (int i = 0; i < percentage / PercentPerCell && i < BarCells; ++i) WriteText(char(BarFilled));
  if (percentage != 100) ClearToColumn(uint8_t(CursorColumn()), AuthorRow, BarLastColumn);
  SetForeground(LightGrey);
  SetBackground(Black);
  SetWindow(WindowLeft, WindowTop, WindowRight, WindowBottom);
  MoveCursor(column, row);
}

void ShowArticle(uint8_t recordNumber) {
  // The lines are given back however the reader ends, a failed read included.
  struct ReleaseLines {
    ~ReleaseLines() { ArticleLines.Release(); }
  } releaseLines;
  Leaving = false;
  LoadArticle(recordNumber);
  ShowArticleBackdrop();
  SetCursorShape(ViewerHiddenCursorShape);
  LastLine = int16_t(UsedLines(RecordBuffer));
  TopLine = 1;
  NextLine = TopLine;
  SetWindow(WindowLeft, WindowTop, WindowRight, WindowBottom);
  SetForeground(Settings.ArticleTextColor);
  DrawArticleLines();
  DrawArticleHeader();
  do {
    while (!KeyAvailable()) {
    }
    uint8_t key = ReadKeyChar();
    if (key == PcKeyChar::Extended) {
      key = ReadKeyChar();
      switch (key) {
        case KeyUp: TopLine -= 1; break;
        case KeyDown: TopLine += 1; break;
        case KeyPageDown: TopLine += ViewLines; break;
        case KeyPageUp: TopLine -= ViewLines; break;
        case KeyHome: TopLine = 1; break;
        case KeyEnd: TopLine = LastLine; break;
        default: break;
      }
    }
    if (key == KeyEscape) Leaving = true;
    if (LastLine <= ViewLines) TopLine = 1;
    if (TopLine >= LastLine - (ViewLines - 1)) TopLine = int16_t(LastLine - (ViewLines - 1));
    if (TopLine < 1) TopLine = 1;
    NextLine = TopLine;
    ClearWindow();
    SetForeground(Settings.ArticleTextColor);
    DrawArticleLines();
    DrawArticleHeader();
  } while (!Leaving);
  SetCursorShape(ColourNormalCursorShape);
}
