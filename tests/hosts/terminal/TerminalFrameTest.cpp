// The text screen in the terminal: cells, colours, blinking, the cursor, the request for a
// larger terminal, and the bytes that bring the terminal from one frame to the next.
#include <gtest/gtest.h>

#include <random>

#include "texttables/Cp437.h"
#include "hosts/terminal/TerminalFrame.h"
#include "support/TerminalModel.h"

namespace {

// The tests that loop over this run the same frames once for each depth, because FrameUpdate takes
// the depth and encodes colours by it. Tests about layout or glyph counts settle for one.
constexpr ColourDepth Depths[] = {ColourDepth::TrueColour, ColourDepth::Xterm256};

DisplayState TextState() {
  DisplayState state;
  state.Mode = TextMode80x25;
  state.Dac = TextModeDac();
  // A cell is two bytes, the character at the even offset and its attribute at the odd one, hence
  // the step of two. 0x07 is light grey on black.
  for (size_t at = 0; at < state.Text.size(); at += 2) state.Text[at] = ' ', state.Text[at + 1] = 0x07;
  state.CursorShape = 0x2000;  // hidden unless a test shows it
  return state;
}

// Writes cells in row order without clipping or wrapping, so the caller keeps the text inside the
// screen. "corner" at column 74 of row 24 starts at cell 24 * 80 + 74 = 1994 and ends at 1999, the
// very last one.
void Put(DisplayState& state, int column, int row, std::string_view text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t at = (size_t(row) * TextColumns + size_t(column) + i) * 2;
    state.Text[at] = uint8_t(text[i]);
    state.Text[at + 1] = attribute;
  }
}

// A terminal just cleared by the host, which hides its cursor as it clears.
TerminalModel ClearedModel(int columns, int rows) {
  TerminalModel model(columns, rows);
  // The first update sent to a model is worked out from a BlankFrame, so the model has to start in
  // the state that frame stands for.
  model.CursorVisible = false;
  return model;
}

// Sends the update from `shown` to `next` through `model` and checks it shows `next`.
void ExpectUpdate(TerminalModel& model, const TerminalFrame& shown, const TerminalFrame& next, ColourDepth depth) {
  std::string problem;
  // A failed ASSERT returns from this helper only, and the calling test runs on. The model keeps
  // its contents between calls, so `shown` must be the frame it was last brought to.
  ASSERT_TRUE(model.Apply(FrameUpdate(shown, next, depth), problem)) << problem;
  ASSERT_TRUE(ModelShows(model, next, depth, problem)) << problem;
}

std::string FrameRowText(const TerminalFrame& frame, int row) {
  std::string text;
  for (int column = 0; column < frame.Columns; ++column) AppendCp437AsUtf8(text, frame.At(column, row).Code);
  // On a blank row find_last_not_of gives npos, and adding 1 wraps it to 0, so the whole string is
  // erased. Leading blanks stay, which lets callers check the column where text begins.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

TEST(TerminalFrame, EveryCodeIsSentAsItsPrintableGlyph) {
  for (const ColourDepth depth : Depths) {
    DisplayState state = TextState();
    for (int code = 0; code < 256; ++code) {
      state.Text[size_t(code) * 2] = uint8_t(code);
      // Codes from 128 up thereby carry the blink bit, so their glyphs are found below only while
      // the state's blink phase is the visible one, as DisplayState starts.
      state.Text[size_t(code) * 2 + 1] = uint8_t(code);  // every attribute byte too
    }
    TerminalModel model = ClearedModel(TextColumns, TextRows);
    ExpectUpdate(model, BlankFrame(TextColumns, TextRows), ComposeFrame(state, TextColumns, TextRows), depth);
    for (int code = 0; code < 256; ++code) {
      // The codes run on across rows: code 200 stands at column 40 of row 2, and 255 at column 15
      // of row 3.
      EXPECT_EQ(model.At(code % TextColumns, code / TextColumns).Glyph, Cp437ToUnicode(uint8_t(code)))
          << "code " << code;
    }
  }
}

TEST(TerminalFrame, ColoursComeFromTheAttributeThroughTheDac) {
  DisplayState state = TextState();
  Put(state, 0, 0, "A", 0x1E);  // yellow on blue
  // Changing the DAC entry behind colour 1 shows that the background is looked up in this state's
  // DAC and not in a fixed palette. In 0x1E the low four bits, 14, are the foreground and the next
  // three, 1, the background.
  state.Dac[TextColourDacEntry[1]] = {0, 0, 21};
  const TerminalFrame frame = ComposeFrame(state, TextColumns, TextRows);
  EXPECT_EQ(frame.At(0, 0).Foreground, TextColour(state.Dac, 14));
  EXPECT_EQ(frame.At(0, 0).Background, RgbOf({0, 0, 21}));
  EXPECT_FALSE(frame.At(0, 0).TerminalColours);
}

TEST(TerminalFrame, BlinkingCharactersHideInTheirOffPhaseOverAnUnbrightenedBackground) {
  DisplayState state = TextState();
  // 0xF1 splits into foreground 1, background 7 from bits 4 to 6, and bit 7 for blinking. Read as
  // brightness, bit 7 would make the background 15.
  Put(state, 0, 0, "Blink", 0xF1);  // blue on light grey, blinking
  for (const bool visible : {true, false}) {
    state.BlinkVisible = visible;
    const TerminalFrame frame = ComposeFrame(state, TextColumns, TextRows);
    // In the off phase the letters become blanks, which FrameRowText trims away, while the
    // background stays the same in both phases.
    EXPECT_EQ(FrameRowText(frame, 0), visible ? "Blink" : "");
    EXPECT_EQ(frame.At(0, 0).Background, TextColour(state.Dac, 7)) << "bit 7 blinks, it does not brighten";
  }
}

TEST(TerminalFrame, TheCursorShowsAsBlockOrUnderlineWhereItIs) {
  const struct {
    uint16_t Shape;
    bool PhaseOn;
    bool Shown;
    bool Block;
  } cases[] = {
      {0x0607, true, true, false}, {0x0207, true, true, true},   {0x0007, true, true, true},
      {0x0A0B, true, true, false}, {0x020B, true, true, true},   {0x0E0F, true, true, false},
      {0x2000, true, false, false}, {0x2607, true, false, false}, {0x0607, false, false, false},
  };
  for (const auto& c : cases) {
    DisplayState state = TextState();
    state.CursorShape = c.Shape;
    state.CursorVisible = c.PhaseOn;
    state.CursorX = 12, state.CursorY = 3;
    const TerminalCursor cursor = ComposeFrame(state, TextColumns, TextRows).Cursor;
    EXPECT_EQ(cursor.Shown, c.Shown) << std::hex << "shape " << c.Shape << " phase " << c.PhaseOn;
    // A hidden cursor's form and place are left unchecked.
    if (c.Shown) {
      EXPECT_EQ(cursor.Block, c.Block) << std::hex << "shape " << c.Shape;
      EXPECT_EQ(cursor.Column, 12);
      EXPECT_EQ(cursor.Row, 3);
    }
  }
}

// The same rule as the picture's: centred, an odd cell to spare going to the right and below.
TEST(TerminalFrame, ALargerTerminalHasTheScreenCentredAndItsOwnColoursAround) {
  // The origin is half the spare cells, rounded down. At 101 x 31 there are 21 columns and 6 rows
  // to spare, so the screen starts at column 10 and row 3, with 11 columns left over on the right.
  const struct {
    int Columns, Rows;
    int Left, Top;
  } cases[] = {{80, 25, 0, 0}, {81, 26, 0, 0}, {82, 27, 1, 1}, {100, 30, 10, 2}, {101, 31, 10, 3}, {240, 70, 80, 22}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Columns) + " x " + std::to_string(c.Rows));
    EXPECT_EQ(TextScreenOrigin(c.Columns, c.Rows), (TerminalPlace{c.Left, c.Top}));
    DisplayState state = TextState();
    Put(state, 0, 0, "top", 0x1E);
    // Ends in the screen's last cell, so together with "top" in the first one the two texts pin
    // down opposite corners.
    Put(state, 74, 24, "corner", 0x4F);
    state.CursorShape = 0x0607, state.CursorX = 12, state.CursorY = 3;
    const TerminalFrame frame = ComposeFrame(state, c.Columns, c.Rows);
    EXPECT_EQ(FrameRowText(frame, c.Top), std::string(size_t(c.Left), ' ') + "top");
    EXPECT_EQ(FrameRowText(frame, c.Top + 24), std::string(size_t(c.Left + 74), ' ') + "corner");
    EXPECT_EQ(frame.At(c.Left, c.Top).Background, TextColour(state.Dac, 1));
    // The cursor moves by the same origin as the cells; without that it would stand in the wrong
    // cell in any terminal with a margin.
    EXPECT_EQ(frame.Cursor, (TerminalCursor{true, c.Left + 12, c.Top + 3, false}));
    for (int row = 0; row < c.Rows; ++row) {
      for (int column = 0; column < c.Columns; ++column) {
        const bool screen = column >= c.Left && column < c.Left + TextColumns && row >= c.Top && row < c.Top + TextRows;
        ASSERT_EQ(frame.At(column, row).TerminalColours, !screen) << "cell " << column << ", " << row;
        if (!screen) {
          ASSERT_EQ(frame.At(column, row).Code, ' ') << "cell " << column << ", " << row;
        }
      }
    }
    // The picture in the same terminal: the margins of both differ by the same rule.
    DisplayState picture = TextState();
    picture.Mode = GraphicsMode320x200;
    picture.Dac = GraphicsModeDac();
    // One colour other than black throughout, so that the picture's columns can be told from its
    // black surround in the scan below.
    picture.Pixels.fill(15);
    const TerminalFrame shown = ComposeFrame(picture, c.Columns, c.Rows);
    // Start beyond both ends, so the first coloured column found replaces both values; after that
    // only `last` moves on as the scan goes right.
    int first = c.Columns, last = -1;
    for (int column = 0; column < c.Columns; ++column) {
      if (shown.At(column, c.Rows / 2).Background != Rgb{}) first = std::min(first, column), last = column;
    }
    const int pictureLeft = first, pictureRight = c.Columns - 1 - last;
    const int textLeft = c.Left, textRight = c.Columns - TextColumns - c.Left;
    // The right margin may exceed the left by one cell, just when the spare width is odd. For the
    // text screen at 101 columns that is 11 - 10 = 1, and 21 % 2 = 1.
    EXPECT_EQ(pictureRight - pictureLeft, (c.Columns - (last - first + 1)) % 2);
    EXPECT_EQ(textRight - textLeft, (c.Columns - TextColumns) % 2);
  }
}

// A picture's black surround, then a text screen in its place: every cell outside the screen
// goes back to the terminal's own colours, and back again, as the terminal shows it.
TEST(TerminalFrame, ALargerTerminalClearsAroundTheScreenWhenAPictureGivesWay) {
  constexpr int Columns = 101, Rows = 31;
  DisplayState text = TextState();
  Put(text, 0, 0, "menu", 0x1F);
  text.CursorShape = 0x0607, text.CursorX = 79, text.CursorY = 24;
  DisplayState picture = TextState();
  picture.Mode = GraphicsMode320x200;
  picture.Dac = GraphicsModeDac();
  picture.Pixels.fill(9);
  for (const ColourDepth depth : Depths) {
    TerminalModel model = ClearedModel(Columns, Rows);
    TerminalFrame shown = BlankFrame(Columns, Rows);
    // Goes through blank to picture, picture to text and text to picture on one model, so anything
    // an update fails to clear stays there to be found by the next check.
    for (const DisplayState* state : {&picture, &text, &picture, &text}) {
      const TerminalFrame next = ComposeFrame(*state, Columns, Rows);
      ExpectUpdate(model, shown, next, depth);
      shown = next;
    }
    // The screen's origin is column 10, row 3 here, so cell 0, 0 lies in the margin.
    EXPECT_EQ(model.At(0, 0).Background, "default") << "where the picture's black was";
  }
}

TEST(TerminalFrame, ATooSmallTerminalShowsACentredRequestInAnyMode) {
  // The first two sizes are one column and one row short, so each dimension is tested alone. No
  // width here cuts the request just after a space: FrameRowText would trim that space and the
  // comparison would fail, as it would at 31 columns.
  const struct {
    int Columns, Rows;
  } sizes[] = {{79, 25}, {80, 24}, {60, 20}, {30, 3}, {12, 1}};
  for (const uint8_t mode : {TextMode80x25, GraphicsMode320x200}) {
    for (const auto& size : sizes) {
      DisplayState state = TextState();
      state.Mode = mode;
      const TerminalFrame frame = ComposeFrame(state, size.Columns, size.Rows);
      const std::string request = "Please enlarge the terminal to at least 80 x 25.";
      // Two lines are centred where there is room, so 20 rows put the request on row 9; a single
      // row holds the request alone.
      const int row = (size.Rows - std::min(size.Rows, 2)) / 2;
      const std::string shown = FrameRowText(frame, row);
      const std::string expected = request.substr(0, size_t(size.Columns));
      // The request has 48 characters: 60 columns leave 6 blanks before it, while 30 columns cut
      // it to its first 30 characters with none.
      EXPECT_EQ(shown, std::string(size_t(size.Columns - int(expected.size())) / 2, ' ') + expected)
          << size.Columns << " x " << size.Rows;
      if (size.Rows >= 2) {
        EXPECT_NE(FrameRowText(frame, row + 1).find("It is now " + std::to_string(size.Columns) + " x " +
                                                    std::to_string(size.Rows)),
                  std::string::npos);
      }
      EXPECT_FALSE(frame.Cursor.Shown);
    }
  }
  // The limit itself is large enough.
  EXPECT_TRUE(FitsTextScreen(80, 25));
}

TEST(TerminalFrame, AnUnchangedFrameSendsNothing) {
  DisplayState state = TextState();
  Put(state, 3, 3, "still", 0x1F);
  state.CursorShape = 0x0607;
  const TerminalFrame frame = ComposeFrame(state, TextColumns, TextRows);
  for (const ColourDepth depth : Depths) EXPECT_EQ(FrameUpdate(frame, frame, depth), "");
}

TEST(TerminalFrame, OnlyChangedCellsAreSentWithShortGapsResent) {
  // Up to four unchanged cells between two changes are printed again: columns 10 and 15 cost 6
  // glyphs. With five between them, as for 10 and 16, the update skips the gap and prints only the
  // 2 changed cells.
  const struct {
    std::vector<int> Columns;
    int Glyphs;
  } cases[] = {{{10}, 1}, {{10, 11}, 2}, {{10, 13}, 4}, {{10, 15}, 6}, {{10, 16}, 2}, {{0, 79}, 2}, {{79}, 1}};
  for (const auto& c : cases) {
    const DisplayState before = TextState();
    DisplayState after = before;
    for (const int column : c.Columns) Put(after, column, 7, "x", 0x07);
    const TerminalFrame shown = ComposeFrame(before, TextColumns, TextRows);
    TerminalModel model = ClearedModel(TextColumns, TextRows);
    std::string problem;
    ASSERT_TRUE(model.Apply(FrameUpdate(BlankFrame(TextColumns, TextRows), shown, ColourDepth::TrueColour), problem));
    // Painting the first screen may print glyphs of its own, which must not count towards the
    // update under test.
    model.GlyphsPrinted = 0;
    ExpectUpdate(model, shown, ComposeFrame(after, TextColumns, TextRows), ColourDepth::TrueColour);
    EXPECT_EQ(model.GlyphsPrinted, c.Glyphs) << "changed columns " << ::testing::PrintToString(c.Columns);
  }
}

TEST(TerminalFrame, ASeriesOfRandomChangesKeepsTheTerminalInStep) {
  for (const ColourDepth depth : Depths) {
    // Seeded inside the loop, so both depths get the same series and a failing step can be
    // repeated.
    std::mt19937 random(20240607);
    DisplayState state = TextState();
    TerminalFrame shown = BlankFrame(TextColumns, TextRows);
    TerminalModel model = ClearedModel(TextColumns, TextRows);
    for (int step = 0; step < 60; ++step) {
      const int edits = int(random() % 40);
      for (int e = 0; e < edits; ++e) state.Text[random() % state.Text.size()] = uint8_t(random());
      // The periods 7, 5, 3 and 4 share no factor, so their combination does not repeat within the
      // 60 steps, and blink, colour and cursor changes meet in many ways.
      if (step % 7 == 0) state.BlinkVisible = !state.BlinkVisible;
      // Recolours cells whose text bytes did not change, which the update must still send. DAC
      // levels have six bits, hence the values below 64.
      if (step % 5 == 0) state.Dac[random() % TextDacEntries] = {uint8_t(random() % 64), uint8_t(random() % 64), 9};
      state.CursorShape = (step % 3 == 0) ? 0x2000 : (step % 3 == 1 ? 0x0607 : 0x0007);
      state.CursorVisible = step % 4 != 0;
      state.CursorX = int(random() % TextColumns), state.CursorY = int(random() % TextRows);
      const TerminalFrame next = ComposeFrame(state, TextColumns, TextRows);
      ExpectUpdate(model, shown, next, depth);
      // ExpectUpdate's own ASSERT does not end this loop. Going on would only pile up failures
      // that follow from the first one.
      if (HasFailure()) FAIL() << "step " << step;
      shown = next;
    }
  }
}

TEST(TerminalFrame, ComposingChangedRowsAloneGivesTheWholeFrame) {
  for (const auto& [columns, rows] : {std::pair{TextColumns, TextRows}, std::pair{101, 31}}) {
    SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
    DisplayState state = TextState();
    Put(state, 0, 2, "before", 0x07);
    TerminalFrame frame = ComposeFrame(state, columns, rows);
    Put(state, 0, 2, "after!", 0x2E);
    Put(state, 5, 20, "new", 0x8C);
    state.CursorShape = 0x0607, state.CursorX = 9, state.CursorY = 20;
    // The bits name rows of the text screen, not of the terminal: at 101 x 31, row 2 lands on
    // terminal row 5. Both edited rows must be named, as the rest of the frame is kept from
    // before.
    ComposeTextRows(state, std::bitset<TextRows>().set(2).set(20), frame);
    const TerminalFrame whole = ComposeFrame(state, columns, rows);
    EXPECT_TRUE(frame.Cells == whole.Cells);
    EXPECT_EQ(frame.Cursor, whole.Cursor);
  }
}

TEST(TerminalFrame, LeavingPutsTheCursorBelowTheScreenOrOnTheProgramsEmptyRow) {
  // The program's row is used when it lies below the last text, as 22 and 24 do under row 21. Row
  // 5 would be above that text, so the cursor goes to 22 instead. Text on row 24 leaves no row
  // free, so the terminal scrolls by one.
  const struct {
    int LastTextRow;  // -1: nothing on the screen
    int ProgramRow;
    int ExpectedRow;
    int Scrolled;
  } cases[] = {{21, 22, 22, 0}, {21, 24, 24, 0}, {21, 5, 22, 0}, {24, 3, 24, 1}, {-1, 0, 0, 0}, {-1, -1, 0, 0}};
  for (const auto& c : cases) {
    DisplayState state = TextState();
    if (c.LastTextRow >= 0) Put(state, 0, c.LastTextRow, "logo", 0x0B);
    const TerminalFrame frame = ComposeFrame(state, TextColumns, TextRows);
    TerminalModel model = ClearedModel(TextColumns, TextRows);
    std::string problem;
    ASSERT_TRUE(model.Apply(FrameUpdate(BlankFrame(TextColumns, TextRows), frame, ColourDepth::TrueColour), problem));
    ASSERT_TRUE(model.Apply(LeaveFrame(frame, c.ProgramRow), problem)) << problem;
    EXPECT_EQ(model.CursorRow, c.ExpectedRow) << "text to row " << c.LastTextRow << ", program at " << c.ProgramRow;
    EXPECT_EQ(model.CursorColumn, 0);
    EXPECT_EQ(model.Scrolled, c.Scrolled);
    EXPECT_TRUE(model.CursorVisible);
    EXPECT_EQ(model.CursorStyle, 0) << "the terminal's own cursor style";
    if (c.LastTextRow >= 0) {
      // Scrolling takes the text up with it: "logo" from row 24 is then found on row 23.
      EXPECT_EQ(model.RowText(c.LastTextRow - c.Scrolled), "logo");
    }
  }
}

TEST(TerminalFrame, TheScreenPrintedAsLinesEndsEachLineAtItsLastVisibleCell) {
  DisplayState state = TextState();
  // The ESC has to come out as the glyph of its code; sent raw, it would start a sequence that
  // clears the terminal.
  Put(state, 2, 0, "top \x1b[2J", 0x0E);
  Put(state, 0, 3, "   ", 0x40);  // red background: visible though blank
  // Ten rows are fewer than the screen's 25, so row 0 keeps its text only if the empty rows after
  // row 3 are not printed as lines.
  TerminalModel model(TextColumns, 10);
  std::string problem;
  ASSERT_TRUE(model.Apply(TextScreenLines(state, ColourDepth::TrueColour), problem)) << problem;
  EXPECT_EQ(model.RowText(0), "  top ←[2J");
  EXPECT_EQ(model.RowText(1), "");
  EXPECT_EQ(model.At(2, 3).Background, ExpectedColour(TerminalCell{' ', {}, {}, false}, TextColour(state.Dac, 4),
                                                      ColourDepth::TrueColour));
  EXPECT_EQ(model.At(3, 3).Background, "default") << "the colour stops with the line";
  // An empty frame has no screen to go below, so the cursor remains where the printed lines ended.
  ASSERT_TRUE(model.Apply(LeaveFrame(BlankFrame(0, 0), -1), problem)) << problem;
  EXPECT_EQ(model.CursorRow, 4) << "below the lines";
  EXPECT_EQ(model.CursorColumn, 0);
}
