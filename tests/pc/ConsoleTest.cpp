/*
 * Drives the text console through free functions and reads the result back from text memory, from
 * Machine() or, in the 320x200 mode, from the pixels. The calls count columns and rows from 1,
 * while the window and cursor fields of Machine() count from 0 at the screen's corner.
 * CursorColumn and CursorRow are relative to the window, but RowText, CharAt and AttributeAt take
 * screen positions.
 */
#include "pc/Platform.h"

#include "pc/Font8x8.h"
#include "support/MachineFixture.h"

using ConsoleTest = MachineTest;

TEST_F(ConsoleTest, TextWrapsAtTheWindowsRightEdgeAndCursorIsWindowRelative) {
  SetWindow(10, 5, 14, 7);
  WriteText("abcdefg");
  EXPECT_EQ(RowText(5, 10, 14), "abcde");
  EXPECT_EQ(RowText(6, 10, 14), "fg   ");
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CharAt(15, 5), ' ') << "nothing is written right of the window";
}

TEST_F(ConsoleTest, WritingTheLastColumnMovesTheCursorToTheNextRowAtOnce) {
  WriteText(std::string(80, 'x'));
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 2);
}

TEST_F(ConsoleTest, ScrollAtTheBottomMovesOnlyTheWindowAndBlanksTheNewRowInTheAttribute) {
  MoveCursor(1, 25);
  WriteText("outside");
  SetWindow(3, 2, 8, 4);
  TextAttribute = 0x1E;
  WriteText("one");
  WriteLineEnd();
  WriteText("two");
  WriteLineEnd();
  // The window has three rows, so this text stands on the last one and the line end after it
  // pushes "one" out at the top.
  WriteText("three");
  WriteLineEnd();  // on the bottom row: scrolls
  EXPECT_EQ(RowText(2, 3, 8), "two   ");
  EXPECT_EQ(RowText(3, 3, 8), "three ");
  EXPECT_EQ(RowText(4, 3, 8), "      ");
  EXPECT_EQ(AttributeAt(3, 4), 0x1E);
  EXPECT_EQ(RowText(25, 1, 7), "outside");
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(ConsoleTest, ControlCharactersActAndOtherCodesShowAsGlyphs) {
  // The return puts the cursor on the a, which c overwrites, leaving the cursor in column 2 for
  // the line feed.
  WriteText("ab\rc");
  EXPECT_EQ(RowText(1, 1, 2), "cb");
  WriteText("\n");
  EXPECT_EQ(CursorColumn(), 2) << "a line feed keeps the column";
  EXPECT_EQ(CursorRow(), 2);
  WriteText("\b\b\bz");
  EXPECT_EQ(CharAt(1, 2), 'z') << "backspace stops at the first column and erases nothing";
  // The length is given because the last code is a zero, which would otherwise end the string.
  WriteText(std::string("\x1b\x09\x0c\x00", 4));
  EXPECT_EQ(RowText(2, 2, 5), std::string("\x1b\x09\x0c\x00", 4));
}

TEST_F(ConsoleTest, BellSoundsTheSpeakerAndTakesTime) {
  const int64_t before = NowNs();
  WriteText('\a');
  EXPECT_GT(NowNs(), before);
  EXPECT_EQ(Machine().ToneHz, 0) << "the tone is off again";
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(ConsoleTest, InvalidWindowCornersAreIgnored) {
  struct Corners {
    int X1, Y1, X2, Y2;
  };
  // Each set breaks one rule: a column or row of 0, column 81, row 26, left beyond right, top
  // beyond bottom.
  for (Corners c : {Corners{0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26},
                    {10, 1, 9, 25}, {1, 10, 80, 9}}) {
    // Set anew each time, so a bad window that was taken would show as a left edge other than 4.
    SetWindow(5, 5, 20, 10);
    SetWindow(c.X1, c.Y1, c.X2, c.Y2);
    EXPECT_EQ(Machine().WindowLeft, 4) << c.X1 << "," << c.Y1 << "-" << c.X2 << "," << c.Y2;
    EXPECT_EQ(Machine().WindowBottom, 9);
  }
  SetWindow(7, 8, 7, 8);  // a one-cell window is valid
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(Machine().CursorX, 6);
  EXPECT_EQ(Machine().CursorY, 7);
}

TEST_F(ConsoleTest, MoveCursorOutsideTheWindowIsIgnored) {
  SetWindow(4, 6, 76, 24);  // 73 x 19
  MoveCursor(5, 5);
  // Column 74 and row 20 are one past the edge; 300 would pass as column 44 if it were cut to a
  // byte.
  for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {74, 1}, {1, 20}, {-1, -1}, {300, 3}}) {
    MoveCursor(x, y);
    EXPECT_EQ(CursorColumn(), 5) << x << "," << y;
    EXPECT_EQ(CursorRow(), 5) << x << "," << y;
  }
  MoveCursor(73, 19);
  EXPECT_EQ(Machine().CursorX, 75);
  EXPECT_EQ(Machine().CursorY, 23);
}

TEST_F(ConsoleTest, ClearsUseTheAttributeAndHomeTheCursor) {
  WriteText(std::string(160, '#'));
  SetWindow(2, 1, 5, 2);
  TextAttribute = 0x4F;
  // Window column 3 is screen column 4, so only columns 4 and 5 are cleared.
  MoveCursor(3, 1);
  ClearToLineEnd();
  EXPECT_EQ(RowText(1, 1, 6), "###  #");
  EXPECT_EQ(CursorColumn(), 3) << "clearing to the line end leaves the cursor";
  ClearWindow();
  EXPECT_EQ(RowText(2, 1, 6), "#    #");
  EXPECT_EQ(AttributeAt(2, 2), 0x4F);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ConsoleTest, ForegroundAndBackgroundColours) {
  // The foreground takes the colour's low four bits and sets bit 7 for colours above 15: 0x1F with
  // 16 gives 0x90. The background takes the low three bits and keeps bit 7: 0x9C with 4 gives
  // 0xCC.
  struct Case {
    uint8_t Before, Colour, Foreground, Background;
  };
  // {attribute before, colour, attribute after SetForeground, after SetBackground}
  for (Case c : {Case{0x07, 9, 0x09, 0x17}, {0x1F, 16, 0x90, 0x0F}, {0x9C, 4, 0x14, 0xCC},
                 {0x70, 31, 0xFF, 0x70}, {0x8E, 15, 0x0F, 0xFE}}) {
    TextAttribute = c.Before;
    SetForeground(c.Colour);
    EXPECT_EQ(TextAttribute, c.Foreground) << int(c.Before) << " fg " << int(c.Colour);
    TextAttribute = c.Before;
    SetBackground(c.Colour);
    EXPECT_EQ(TextAttribute, c.Background) << int(c.Before) << " bg " << int(c.Colour);
  }
}

TEST_F(ConsoleTest, TextModeClearsTheScreenAndResetsWindowAndAttribute) {
  WriteText("hello");
  SetWindow(3, 3, 10, 10);
  TextAttribute = 0x5A;
  SetTextMode(TextMode80x25);
  EXPECT_EQ(RowText(1, 1, 5), "     ");
  EXPECT_EQ(AttributeAt(1, 1), StartAttribute);
  EXPECT_EQ(TextAttribute, StartAttribute);
  EXPECT_EQ(Machine().WindowRight, TextColumns - 1);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(ConsoleTest, DelayAdvancesTheClockByItsLength) {
  const int64_t before = NowNs();
  DelayMs(1500);
  EXPECT_EQ(NowNs() - before, 1500 * NsPerMs);
  DelayMs(0);
  EXPECT_EQ(NowNs() - before, 1500 * NsPerMs);
}

TEST_F(ConsoleTest, InThePictureModeTextIsDrawnAsTheBiosTeletypeDrawsIt) {
  SetTextMode(GraphicsMode320x200);
  const uint8_t* screen = MemBlock(GraphicsSegment, 0, 64000);
  auto cellMatches = [&](int column, int row, uint8_t code) {
    for (int line = 0; line < 8; ++line) {
      for (int bit = 0; bit < 8; ++bit) {
        // Bit 7 of a glyph's line is its leftmost pixel. Clear pixels are compared too, so
        // anything left from an earlier glyph fails the match.
        const uint8_t expected = (Font8x8[code][size_t(line)] & (0x80 >> bit)) != 0 ? 15 : 0;
        if (screen[(row * 8 + line) * 320 + column * 8 + bit] != expected) return false;
      }
    }
    return true;
  };
  WriteText(std::string(39, '-') + "AB");  // column 40 is the last: B goes to the next row
  EXPECT_TRUE(cellMatches(39, 0, 'A'));
  EXPECT_TRUE(cellMatches(0, 1, 'B'));
  EXPECT_EQ(CharAt(1, 1), ' ') << "text memory is not written";
  EXPECT_EQ(Machine().CursorX, 1);
  WriteText("\rC\b\bD");
  EXPECT_TRUE(cellMatches(0, 1, 'D')) << "carriage return and backspace act in the cells";
  // From row 2, 23 line feeds reach row 25 without scrolling and keep column 2, where E is then
  // drawn.
  for (int i = 0; i < 23; ++i) WriteText("\n");
  WriteText("E\n");  // the line feed on row 25 scrolls the whole screen up one row of glyphs
  EXPECT_TRUE(cellMatches(0, 0, 'D')) << "row 2 moved to row 1";
  EXPECT_TRUE(cellMatches(39, 0, ' ')) << "the first row scrolled away";
  EXPECT_TRUE(cellMatches(1, 23, 'E'));
  EXPECT_TRUE(cellMatches(0, 24, ' ')) << "the new row is colour 0";
  EXPECT_EQ(Machine().CursorY, 24);
}
