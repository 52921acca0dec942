/*
 * Runs the screen drawing helpers and reads the resulting characters and attributes back from text
 * memory. Most tests first fill the screen with a pattern, so that a cell the helper skipped can
 * be told from one it wrote. The backdrop test differs: it looks straight into the constant screen
 * images and draws nothing. The prompt tests also depend on the clock and the key queue, because a
 * waiting key changes what is drawn.
 */
#include "screens/Screens.h"

#include <cstring>
#include <vector>

#include "support/MachineFixture.h"

namespace {

class ScreensTest : public MachineTest {
 protected:
  // Points into text memory itself, so what is written through it is what RowText, CharAt and
  // AttributeAt read.
  uint8_t* Screen() { return MemBlock(TextSegment, 0, TextScreenBytes); }
  void FillScreen(uint8_t character, uint8_t attribute) {
    for (int i = 0; i < TextScreenBytes; i += 2) Screen()[i] = character, Screen()[i + 1] = attribute;
  }
};

// Columns and rows count from 1 and a cell takes two bytes: column 40 of row 5 is at (4 * 80 + 39)
// * 2 = 718, its attribute at 719.
uint8_t Char(const TextScreen& s, int column, int row) { return s[((row - 1) * 80 + column - 1) * 2]; }
uint8_t Attr(const TextScreen& s, int column, int row) { return s[((row - 1) * 80 + column - 1) * 2 + 1]; }

}  // namespace

TEST_F(ScreensTest, DecodesColoursBlankRunsAndCharacters) {
  FillScreen('.', 0x4E);
  // Codes 7 and 16 set foreground 7 and background 0, which gives attribute 0x07. The run 25, 4
  // writes 4 + 1 blanks in columns 1 to 5, and 65 puts the A in column 6.
  const uint8_t stream[] = {7, 16, 25, 4, 65};
  DecodeCrunchedScreen(stream, sizeof stream, Screen());
  EXPECT_EQ(RowText(1, 1, 7), "     A.");
  EXPECT_EQ(AttributeAt(1, 1), 0x07);
  EXPECT_EQ(AttributeAt(6, 1), 0x07);
  EXPECT_EQ(AttributeAt(7, 1), 0x4E) << "cells the stream does not reach keep what they held";
  EXPECT_EQ(RowText(2, 1, 3), "...");
}

TEST_F(ScreensTest, RunsLineStepsAndColourCodes) {
  FillScreen('.', 0x00);
  // k = 0 writes one character; a blank run of 256 runs on over three rows; a line step
  // goes to the start of the next row from the last line start, not from where it is.
  const uint8_t stream[] = {12, 26, 0, 'x', 20, 25, 255, 24, 9, 'y', 24, 24, 'z'};
  // Code 20 sets background 20 - 16 = 4, turning 0x0C into 0x4C. The x takes cell 1 and the blanks
  // cells 2 to 257; 257 = 3 * 80 + 17, which is column 17 of row 4.
  DecodeCrunchedScreen(stream, sizeof stream, Screen());
  EXPECT_EQ(CharAt(1, 1), 'x');
  EXPECT_EQ(AttributeAt(1, 1), 0x0C);
  EXPECT_EQ(CharAt(2, 1), ' ');
  EXPECT_EQ(AttributeAt(2, 1), 0x4C) << "the background code keeps the foreground";
  EXPECT_EQ(CharAt(17, 4), ' ');
  EXPECT_EQ(CharAt(18, 4), '.') << "1 + 256 cells: row 4 up to column 17";
  EXPECT_EQ(CharAt(1, 2), 'y') << "the line step goes from the line start, row 1";
  EXPECT_EQ(AttributeAt(1, 2), 0x49);
  EXPECT_EQ(CharAt(1, 4), 'z') << "two line steps on from row 2";
  EXPECT_EQ(CharAt(2, 4), ' ');
}

TEST_F(ScreensTest, StreamsThatRunPastTheScreenOrStopInsideAnOperandAreHarmless) {
  std::vector<uint8_t> stream;
  // Forty runs of 256 blanks make 10240 cells, while the screen has 2000.
  for (int i = 0; i < 40; ++i) stream.insert(stream.end(), {25, 255});
  stream.push_back(26);  // cut inside its operands
  DecodeCrunchedScreen(stream.data(), stream.size(), Screen());
  // Here the run has its count but lacks the character to repeat.
  const uint8_t tail[] = {26, 3};
  DecodeCrunchedScreen(tail, sizeof tail, Screen());
  EXPECT_EQ(CharAt(80, 25), ' ');
}

TEST_F(ScreensTest, ExitLogoIsItsStreamOfRowsFourToSeventeen) {
  // Walk the stream by its codes: no code from 27 to 31, 25 line steps, ends on a code.
  int lineSteps = 0;
  for (size_t i = 0; i < ExitLogoSize;) {
    const uint8_t code = ExitLogo[i];
    EXPECT_FALSE(code >= 27 && code <= 31) << "at byte " << i;
    lineSteps += code == CrunchLineStep;
    // Operands are stepped over with their code, so an operand that happens to equal a line step
    // is not counted as one. Landing exactly on ExitLogoSize means the last code has all its
    // operands.
    i += code == CrunchBlankRun ? 2 : code == CrunchCharRun ? 3 : 1;
    ASSERT_LE(i, ExitLogoSize);
  }
  EXPECT_EQ(lineSteps, 25);

  FillScreen(0xB0, 0x71);
  DecodeCrunchedScreen(ExitLogo, ExitLogoSize, Screen());
  for (int row : {1, 2, 3, 18, 25}) {
    EXPECT_EQ(RowText(row), std::string(80, char(0xB0))) << "row " << row << " untouched";
  }
  int lowerHalves = 0;
  for (int c = 1; c <= 80; ++c) lowerHalves += CharAt(c, 10) == 0xDC;
  EXPECT_GE(lowerHalves, 60) << "a line of lower half blocks across row 10";
  EXPECT_NE(RowText(17).find("Zarph Magazine Issue #2"), std::string::npos);
  bool magentaBackground = false;
  // Bits 4 to 6 of an attribute are the background colour, and magenta is 5.
  for (int c = 1; c <= 80; ++c) magentaBackground |= (AttributeAt(c, 11) & 0x70) == 0x50;
  EXPECT_TRUE(magentaBackground);
}

TEST_F(ScreensTest, BackdropsKeepTheCellsOtherCodeDrawsOn) {
  const TextScreen& m = MainBackdrop;
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(Char(m, c, 2), ' ') << "row 2 takes the title";
  EXPECT_EQ(Char(m, 5, 5), 0xC0);
  EXPECT_EQ(Char(m, 40, 5), 0xC4);
  EXPECT_EQ(Char(m, 76, 5), 0xD9);
  EXPECT_EQ(Attr(m, 40, 5), 0x09);
  for (int c = 3; c <= 78; ++c) EXPECT_EQ(Char(m, c, 24), 0xDB) << c;
  EXPECT_EQ(Attr(m, 40, 24), 0x01);
  EXPECT_EQ(Char(m, 1, 24), 0xC3);
  EXPECT_EQ(Char(m, 80, 24), 0xB4);
  EXPECT_EQ(Char(m, 1, 1), 0xDA);
  EXPECT_EQ(Char(m, 3, 25), 0xD9);
  for (int row = 6; row <= 22; ++row) {
    // An ASSERT stops at the first wrong cell, where an EXPECT could report well over a thousand.
    for (int c = 2; c <= 79; ++c) ASSERT_EQ(Char(m, c, row), ' ') << c << "," << row;
  }

  const TextScreen& a = ArticleBackdrop;
  auto text = [&](int column, int row, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += char(Char(a, column + i, row));
    return s;
  };
  EXPECT_EQ(text(13, 2, 6), "Title:");
  EXPECT_EQ(text(13, 4, 7), "Author:");
  EXPECT_EQ(text(49, 4, 2), "0%");
  EXPECT_EQ(text(63, 4, 4), "100%");
  EXPECT_EQ(Attr(a, 13, 2), 0x0F);
  for (int c = 52; c <= 61; ++c) EXPECT_EQ(Attr(a, c, 4), 0x19);
  EXPECT_EQ(text(20, 2, 25), std::string(25, ' '));
  EXPECT_EQ(text(21, 4, 25), std::string(25, ' '));
  for (int row = 5; row <= 24; ++row) {
    for (int c = 4; c <= 76; ++c) {
      ASSERT_EQ(Char(a, c, row), ' ') << c << "," << row;
      ASSERT_EQ(Attr(a, c, row), 0x07) << c << "," << row;
    }
  }
  EXPECT_EQ(text(1, 3, 3), "\xC3\xC4\xC5");
  EXPECT_EQ(text(78, 25, 3), "\xC5\xC4\xD9");
  EXPECT_EQ(text(78, 24, 3), "\xDA\xC4\xBF");
}

TEST_F(ScreensTest, DialogBoxDrawsItsFrameAndLeavesTheInside) {
  FillScreen('.', 0x07);
  TextAttribute = 0x08;
  // The arguments are row, column, width and height: 33 columns from 25 end at 57, and 5 rows from
  // 11 end at 15. The two corners leave 31 cells for the line between them.
  DrawDialogBox(11, 25, 33, 5);
  EXPECT_EQ(RowText(11, 25, 57), "\xD5" + std::string(31, '\xCD') + "\xB8");
  EXPECT_EQ(RowText(13, 25, 57), "\xB3" + std::string(31, '.') + "\xB3");
  EXPECT_EQ(RowText(15, 25, 57), "\xD4" + std::string(31, '\xCD') + "\xBE");
  EXPECT_EQ(AttributeAt(25, 11), 0x08);
  EXPECT_EQ(CharAt(24, 12), '.');
}

TEST_F(ScreensTest, WriteCentredPadsOnASeventyNineColumnLine) {
  struct Case {
    std::string Text;
    int Blanks;
  };
  // The blanks are (79 - length) / 2 rounded down: 23 characters give 28, and 2 characters give
  // 38. Text of 79 characters stops short of column 80, so the cursor moves down one row and not
  // two.
  for (const Case& c : {Case{"", 39}, {std::string(79, 'x'), 0}, {"Zarph Magazine Issue #2", 28}, {"ab", 38}}) {
    SetTextMode(TextMode80x25);
    MoveCursor(1, 2);
    WriteCentred(c.Text);
    EXPECT_EQ(RowText(2, 1, c.Blanks + int(c.Text.size())), std::string(c.Blanks, ' ') + c.Text);
    EXPECT_EQ(CursorRow(), 3);
    EXPECT_EQ(CursorColumn(), 1);
  }
}

TEST_F(ScreensTest, ClearToColumnWritesFromTheColumnThroughTheLast) {
  FillScreen('#', 0x07);
  TextAttribute = 0x19;
  // Both end columns are included, so equal ones still write a single blank; 52 to 58 below writes
  // seven.
  ClearToColumn(61, 4, 61);
  EXPECT_EQ(RowText(4, 60, 62), "# #");
  EXPECT_EQ(AttributeAt(61, 4), 0x19);
  ClearToColumn(52, 4, 58);
  EXPECT_EQ(RowText(4, 51, 59), "#       #");
}

TEST_F(ScreensTest, PulsePromptCyclesSixColoursUnlessAKeyWaits) {
  BeginTrace();
  const int64_t start = NowNs();
  PulsePrompt("Hit");
  EXPECT_EQ(NowNs() - start, 600 * NsPerMs);
  EXPECT_EQ(RowText(25, 34, 36), "Hit");
  EXPECT_EQ(AttributeAt(34, 25), 0x08) << "the last step is dark grey";
  EndTrace();

  Start("+1 k");
  // The script's key is due after 1 ms, so a delay of 5 ms leaves it waiting in the queue.
  DelayMs(5);
  ASSERT_TRUE(KeyAvailable());
  const int64_t before = NowNs();
  PulsePrompt("Hit");
  EXPECT_EQ(NowNs(), before);
  EXPECT_EQ(RowText(25, 34, 36), "   ") << "nothing drawn";
  EXPECT_EQ(ReadKeyChar(), 'k') << "the key is not read";
}

TEST_F(ScreensTest, PulsePromptWritesOnRowTwentyFiveWhateverTheWindow) {
  // Row 25 lies outside this window, so the prompt has to get past the window and then put both it
  // and the cursor back.
  SetWindow(1, 1, TextColumns, 23);  // as a form feed in ANSI art leaves it
  MoveCursor(5, 7);
  PulsePrompt("Hit");
  EXPECT_EQ(RowText(25, 34, 36), "Hit");
  EXPECT_EQ(RowText(7, 5, 7), "   ") << "nothing where the cursor stood";
  const TextWindow window = CurrentWindow();
  EXPECT_EQ(window.Top, 1);
  EXPECT_EQ(window.Bottom, 23) << "the art's window stays";
  EXPECT_EQ(CursorColumn(), 5);
  EXPECT_EQ(CursorRow(), 7);
}
