/*
 * Feeds strings to the ANSI interpreter and checks what they leave behind on the simulated
 * machine: text memory, cursor, attribute, parser state and speaker. Most tests walk a table, and
 * a row begins with Fresh, which starts a new machine and runs AnsiInit, so that no row inherits
 * the window, colours or open sequence of the one before. Because the interpreter and the machine
 * are global state, whatever a row needs (attribute, window, cursor, handlers) is set after Fresh
 * and before the write. The last test compares whole screens drawn in two ways instead of listing
 * expected values.
 */
#include "ansi/Ansi.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/MachineFixture.h"
#include "pc/Platform.h"

namespace {

constexpr uint8_t Grey = 0x07;
// Differs from Grey in both halves, so a cell erased in the current attribute can't be confused
// with one whose character alone was blanked.
constexpr uint8_t EraseAttribute = 0x1F;
// The most characters one AnsiWrite call takes. The corpus test cuts its files into pieces of this
// size, since anything longer would lose its tail.
constexpr size_t LineCapacity = 255;

// The handlers take no arguments, so the counts live here. Fresh doesn't touch them; the test
// zeroes them itself for each row.
int FormFeeds = 0;
int Bells = 0;
void CountFormFeed() { ++FormFeeds; }
void CountBell() { ++Bells; }

// Cells counted row by row from 0 at the top left of the screen.
constexpr int CellIndex(int column, int row) { return (row - 1) * TextColumns + column - 1; }

class AnsiTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetInterpreter();
  }

  // A new machine and interpreter for the next row of a table.
  void Fresh() {
    Start("");
    ResetInterpreter();
  }

  // The machine's power-on has put the interpreter's state at its start; the program's
  // start-up step follows.
  static void ResetInterpreter() { AnsiInit(); }

  // Writes text memory directly, characters at even offsets and attributes at odd ones, so the
  // cursor, the window and the current attribute stay as they were.
  static void FillScreen(char c) {
    for (uint16_t at = 0; at < TextScreenBytes; at += 2) {
      Mem(TextSegment, at) = uint8_t(c);
      Mem(TextSegment, at + 1) = Grey;
    }
  }

  // Looks at characters alone: a blank cell passes whatever its attribute is.
  static bool ScreenBlank() {
    for (int row = 1; row <= TextRows; ++row) {
      if (RowText(row) != std::string(TextColumns, ' ')) return false;
    }
    return true;
  }

  // The machine's state counts from 0 and holds the cursor as a screen position, so it compares
  // directly with the window's edges. CursorColumn and CursorRow count from 1 inside the window
  // and would not do here.
  static bool CursorInsideWindow() {
    const MachineState& m = Machine();
    return 0 <= m.WindowLeft && m.WindowLeft <= m.WindowRight && m.WindowRight < TextColumns &&
           0 <= m.WindowTop && m.WindowTop <= m.WindowBottom && m.WindowBottom < TextRows &&
           m.WindowLeft <= m.CursorX && m.CursorX <= m.WindowRight && m.WindowTop <= m.CursorY &&
           m.CursorY <= m.WindowBottom;
  }
};

struct RenditionCase {
  uint8_t Before;
  std::string_view Input;
  uint8_t After;
  bool Reverse = false;
  bool Bold = false;
};
// An attribute holds the foreground in bits 0 to 2, intensity in bit 3, the background in bits 4
// to 6 and blink in bit 7. ANSI numbers colours differently from the PC: 31 is red, PC colour 4,
// so 0x9F becomes 0x94. Reverse swaps the halves and drops bit 7: 0x9E gives 0xE9, then 0x69.
// Parameters act from left to right, which is why 5;41 loses the blink and 41;5 keeps it.
constexpr RenditionCase RenditionCases[] = {
    {0x07, "\x1b[m", 0x0F, false, true},  // a missing parameter counts as 1, not 0
    {0x17, "\x1b[1m", 0x1F, false, true},
    {0x07, "\x1b[4m", 0x0F, false, true},
    {0x9C, "\x1b[1;7m\x1b[0m", 0x07},
    {0x1E, "\x1b[000001m", 0x07},  // the sixth digit is dropped: a reset
    {0x07, "\x1b[5m", 0x87},
    {0x1E, "\x1b[8m", 0x00},
    {0x1E, "\x1b[1;8m", 0x08, false, true},
    // A foreground keeps background and blink but replaces the intensity.
    {0x9F, "\x1b[30m", 0x90}, {0x9F, "\x1b[31m", 0x94}, {0x9F, "\x1b[32m", 0x92},
    {0x9F, "\x1b[33m", 0x96}, {0x9F, "\x1b[34m", 0x91}, {0x9F, "\x1b[35m", 0x95},
    {0x9F, "\x1b[36m", 0x93}, {0x9F, "\x1b[37m", 0x97},
    // A background replaces the whole upper half, blink included.
    {0x8E, "\x1b[40m", 0x0E}, {0x8E, "\x1b[41m", 0x4E}, {0x8E, "\x1b[42m", 0x2E},
    {0x8E, "\x1b[43m", 0x6E}, {0x8E, "\x1b[44m", 0x1E}, {0x8E, "\x1b[45m", 0x5E},
    {0x8E, "\x1b[46m", 0x3E}, {0x8E, "\x1b[47m", 0x7E},
    {0x07, "\x1b[5;41m", 0x47},
    {0x07, "\x1b[41;5m", 0xC7},
    {0x07, "\x1b[1;31m\x1b[32m", 0x0A, false, true},
    {0x07, "\x1b[31;1m", 0x0C, false, true},
    {0x17, "\x1b[7m", 0x71, true},
    {0x9E, "\x1b[7m", 0x69, true},  // reversed text never blinks
    {0x17, "\x1b[7m\x1b[27m", 0x17},
    {0x1E, "\x1b[7m\x1b[27m", 0x16},  // the intensity became the blink bit and was lost
    {0x07, "\x1b[7;34m", 0x10, true},  // under reverse a foreground shows as background
    {0x07, "\x1b[7;41m", 0x74, true},
    {0x07, "\x1b[7;5m", 0x78, true},
    {0x07, "\x1b[1;7m", 0x78, true, true},
    {0x5A, "\x1b[99m", 0x5A},
    {0x07, "\x1b[1;99m", 0x0F, false, true},
    {0x07, "\x1b[?1;=31m", 0x0C, false, true},
};

TEST_F(AnsiTest, GraphicRenditionSetsTheAttributeAndFlags) {
  for (const RenditionCase& c : RenditionCases) {
    Fresh();
    TextAttribute = c.Before;
    AnsiWrite(c.Input);
    // Leaves the leading ESC out of the failure messages, where it could act on the terminal that
    // prints them.
    const std::string input(c.Input.substr(1));
    EXPECT_EQ(int(TextAttribute), int(c.After)) << input << " from " << int(c.Before);
    EXPECT_EQ(ReverseOn, c.Reverse) << input;
    EXPECT_EQ(BoldOn, c.Bold) << input;
    // A sequence that was understood must print nothing.
    EXPECT_TRUE(ScreenBlank()) << input;
  }
}

// AnsiReset and AnsiInit concern the parser; the rendition flags and the saved cursor must come
// through both, and through text and a line end. The later 32 therefore still meets reverse and
// bold: green, PC colour 2, goes to the background and intensity 8 stays in front, giving 0x28.
TEST_F(AnsiTest, RenditionFlagsAndSavedCursorOutlastParserResets) {
  MoveCursor(12, 7);
  AnsiWrite("\x1b[1m\x1b[7m\x1b[s");
  AnsiWrite("text");
  WriteLineEnd();
  AnsiReset();
  AnsiInit();
  AnsiWrite("\x1b[32m");
  EXPECT_EQ(int(TextAttribute), 0x28) << "reversed: green behind, bold black (dark grey) in front";
  EXPECT_TRUE(ReverseOn);
  EXPECT_TRUE(BoldOn);
  // The text and the line end have moved the cursor away, so arriving at 12,7 proves the saved
  // position was kept.
  AnsiWrite("\x1b[u");
  EXPECT_EQ(CursorColumn(), 12);
  EXPECT_EQ(CursorRow(), 7);
}

TEST_F(AnsiTest, CursorMovesClampAtTheTopLeftAndIgnoreTargetsPastTheWindow) {
  struct Window {
    // Edges are inclusive and count from 1; the default is the whole screen.
    int X1 = 1, Y1 = 1, X2 = TextColumns, Y2 = TextRows;
  };
  struct Case {
    int Column, Row;
    std::string_view Input;
    int EndColumn, EndRow;
    Window In{};
  };
  // The rows that use this window give their positions relative to it, so 5,3 is screen column 15,
  // row 8.
  const Window small{11, 6, 30, 10};  // 20 x 5
  // Up and left stop at the edge, but a move down or right that would pass the edge is dropped
  // whole. From row 10, 15B reaches row 25, while 16B would need row 26 and leaves the cursor on
  // 10. A count that is missing or 0 moves by one.
  const Case cases[] = {
      {10, 10, "\x1b[A", 10, 9},        {10, 10, "\x1b[0A", 10, 9},
      {10, 10, "\x1b[1A", 10, 9},       {10, 10, "\x1b[3A", 10, 7},
      {10, 10, "\x1b[99A", 10, 1},      {10, 10, "\x1b[123456A", 10, 1},
      {10, 10, "\x1b[?2A", 10, 8},      {10, 10, "\x1b[2;3A", 10, 8},
      {10, 10, "\x1b[B", 10, 11},       {10, 10, "\x1b[15B", 10, 25},
      {10, 10, "\x1b[16B", 10, 10},     {10, 25, "\x1b[B", 10, 25},
      {78, 5, "\x1b[5C", 78, 5},        {78, 5, "\x1b[2C", 80, 5},
      {78, 5, "\x1b[0C", 79, 5},        {10, 10, "\x1b[99999C", 10, 10},
      {10, 5, "\x1b[99D", 1, 5},        {10, 5, "\x1b[D", 9, 5},
      {10, 10, "\x1b[H", 1, 1},         {10, 10, "\x1b[0;0H", 1, 1},
      {10, 10, "\x1b[5;12H", 12, 5},    {10, 10, "\x1b[5;12f", 12, 5},
      {10, 10, "\x1b[7H", 1, 7},        {10, 10, "\x1b[;12H", 12, 1},
      {10, 10, "\x1b[5;12;9H", 12, 5},  {10, 10, "\x1b[25;80H", 80, 25},
      {10, 10, "\x1b[26;1H", 10, 10},   {10, 10, "\x1b[1;81H", 10, 10},
      {10, 10, "\x1b[261;5H", 10, 10},  // compared at full value, not cut to 8 bits
      {5, 3, "\x1b[9B", 5, 3, small},   {5, 3, "\x1b[9A", 5, 1, small},
      {5, 3, "\x1b[15C", 20, 3, small}, {5, 3, "\x1b[16C", 5, 3, small},
      {5, 3, "\x1b[5;20H", 20, 5, small}, {5, 3, "\x1b[6;1H", 5, 3, small},
  };
  for (const Case& c : cases) {
    Fresh();
    // The window must come first, because MoveCursor takes its position relative to it.
    SetWindow(c.In.X1, c.In.Y1, c.In.X2, c.In.Y2);
    MoveCursor(c.Column, c.Row);
    AnsiWrite(c.Input);
    const std::string input(c.Input.substr(1));
    EXPECT_EQ(CursorColumn(), c.EndColumn) << input << " from " << c.Column << "," << c.Row;
    EXPECT_EQ(CursorRow(), c.EndRow) << input << " from " << c.Column << "," << c.Row;
    EXPECT_TRUE(ScreenBlank()) << input;
  }
}

TEST_F(AnsiTest, SavedCursorIsWindowRelativeAndRestoredOnlyInsideTheWindow) {
  MoveCursor(5, 5);
  AnsiWrite("\x1b[u");
  EXPECT_EQ(CursorColumn(), 1) << "the saved position starts at 1,1";
  EXPECT_EQ(CursorRow(), 1);

  // 3,2 in this window is screen position 13,7. Restoring in the full window must give 3,2 again,
  // which shows that the relative numbers are what is saved. The parameters 4;9 have no effect on
  // the restore.
  SetWindow(11, 6, 30, 10);
  MoveCursor(3, 2);
  AnsiWrite("\x1b[s");
  SetWindow(1, 1, TextColumns, TextRows);
  AnsiWrite("\x1b[4;9u");
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(CursorRow(), 2);

  MoveCursor(20, 20);
  AnsiWrite("\x1b[s");
  // Setting a window also sends the cursor to its top left, so a restore that is refused leaves it
  // at 1,1.
  SetWindow(1, 1, 10, 5);
  AnsiWrite("\x1b[u");
  EXPECT_EQ(CursorColumn(), 1) << "20,20 lies outside the new window";
  EXPECT_EQ(CursorRow(), 1);
  // A refused restore doesn't alter the saved position, which can still be used once the window is
  // large enough.
  EXPECT_EQ(SavedColumn, 20);
  EXPECT_EQ(SavedRow, 20);
}

TEST_F(AnsiTest, ErasesBlankTheirCellsInTheCurrentAttribute) {
  // An empty run: no cell index is at or below -1, so the whole screen must keep its fill.
  constexpr int NoFirst = 0, NoLast = -1;
  struct Case {
    int Column, Row;
    std::string_view Input;
    int First, Last;  // the cleared cells, a run in reading order
    int EndColumn, EndRow;
  };
  // Cell numbers make an erase one unbroken run: 1J from 30,10 clears cells 0 to 9 * 80 + 29 =
  // 749. A missing parameter means 0 for K but 2 for J, and 2J stops at the end of row 24 and
  // sends the cursor home.
  const Case cases[] = {
      {30, 10, "\x1b[K", CellIndex(30, 10), CellIndex(80, 10), 30, 10},
      {30, 10, "\x1b[0K", CellIndex(30, 10), CellIndex(80, 10), 30, 10},
      {30, 25, "\x1b[K", CellIndex(30, 25), CellIndex(80, 25), 30, 25},
      {30, 10, "\x1b[1K", CellIndex(1, 10), CellIndex(30, 10), 30, 10},
      {80, 10, "\x1b[1K", CellIndex(1, 10), CellIndex(80, 10), 80, 10},
      {30, 10, "\x1b[2K", CellIndex(1, 10), CellIndex(80, 10), 30, 10},
      {30, 10, "\x1b[3K", NoFirst, NoLast, 30, 10},
      {30, 10, "\x1b[0J", CellIndex(30, 10), CellIndex(80, 24), 30, 10},
      {30, 24, "\x1b[0J", CellIndex(30, 24), CellIndex(80, 24), 30, 24},
      {30, 25, "\x1b[0J", CellIndex(30, 25), CellIndex(80, 25), 30, 25},  // row 24 is kept
      {30, 10, "\x1b[1J", CellIndex(1, 1), CellIndex(30, 10), 30, 10},
      {1, 1, "\x1b[1J", CellIndex(1, 1), CellIndex(1, 1), 1, 1},
      {30, 25, "\x1b[1J", CellIndex(1, 1), CellIndex(30, 25), 30, 25},
      {30, 10, "\x1b[2J", CellIndex(1, 1), CellIndex(80, 24), 1, 1},
      {30, 10, "\x1b[J", CellIndex(1, 1), CellIndex(80, 24), 1, 1},
      {30, 25, "\x1b[?2J", CellIndex(1, 1), CellIndex(80, 24), 1, 1},
      {30, 10, "\x1b[3J", NoFirst, NoLast, 30, 10},
  };
  for (const Case& c : cases) {
    Fresh();
    FillScreen('#');
    TextAttribute = EraseAttribute;
    MoveCursor(c.Column, c.Row);
    AnsiWrite(c.Input);
    const std::string input(c.Input.substr(1));
    // Wrong cells are counted and the first one remembered, so a bad erase gives one message
    // instead of up to 2,000.
    int wrongCells = 0;
    int firstWrong = -1;
    for (int row = 1; row <= TextRows; ++row) {
      for (int column = 1; column <= TextColumns; ++column) {
        const int at = CellIndex(column, row);
        const bool cleared = c.First <= at && at <= c.Last;
        const bool right = cleared ? CharAt(column, row) == ' ' && AttributeAt(column, row) == EraseAttribute
                                   : CharAt(column, row) == '#' && AttributeAt(column, row) == Grey;
        if (!right && wrongCells++ == 0) firstWrong = at;
      }
    }
    EXPECT_EQ(wrongCells, 0) << input << " from " << c.Column << "," << c.Row << ": first wrong cell "
                             << firstWrong % TextColumns + 1 << "," << firstWrong / TextColumns + 1;
    EXPECT_EQ(CursorColumn(), c.EndColumn) << input;
    EXPECT_EQ(CursorRow(), c.EndRow) << input;
  }
}

// When a sequence fails, the ESC is lost and the characters held so far are printed. At most ten
// are held, the [ included: in the row with ten digits, the 0 and the Z that ends the sequence are
// both lost, and Y follows as plain text. In the row with \r, "[5" is printed, the carriage return
// goes back to column 1 and X overwrites the bracket. The n, h and l sequences are recognised and
// swallowed without effect.
TEST_F(AnsiTest, WhatIsNotUnderstoodIsShownAsText) {
  struct Case {
    std::string_view Input;
    std::string_view Shown;  // row 1 from column 1; the rest stays blank
    int FormFeeds = 0;
    int Bells = 0;
  };
  const Case cases[] = {
      {"\x1b" "Ab", "Ab"},
      {"\x1b\x1b", "\x1b"},
      {"\x1b\x1b[1m", "\x1b[1m"},
      {"\x1b\x0c", "\x0c"},
      {"\x1b\x07", ""},  // the console's own bell, not the handler
      {"\x1b[1;;2mX", "[1;;2mX"},
      {"\x1b[;;m", "[;;m"},
      {"\x1b[1;=?;m", "[1;=?;m"},
      {"\x1b[;1;2;3;4;5m", "[;1;2;3;4;5m"},
      {"\x1b[1;2;3;4;5;6m", "[1;2;3;4;56m"},  // the fifth ; came past the held ten
      {"\x1b[12X", "[12X"},
      {"\x1b[MF T120 L8 C", "[MF T120 L8 C"},
      {"\x1b[1;3\x1b[0m", "[1;3\x1b[0m"},
      {"\x1b[1234567890ZY", "[123456789Y"},
      {"\x1b[?\x1b", "[?\x1b"},
      {"\x1b[5\rX", "X5"},
      {"\x1b[6n", ""},
      {"\x1b[=3h", ""},
      {"\x1b[?7h", ""},
      {"\x1b[?7l", ""},
      {"a\x0c" "b", "ab", 1, 0},
      {"a\x07" "b", "ab", 0, 1},
      {"\x1b[2\x0c", "[2", 1, 0},
      {"\x1b[\x07", "[", 0, 1},
      {"\x1b[1;;\x07", "[1;;", 0, 1},
      {"\x1b[123456789\x07", "[123456789", 0, 0},  // the bell was not held
  };
  for (const Case& c : cases) {
    Fresh();
    // The counting handlers replace the interpreter's own, whose form feed would clear the row
    // being checked: "a", form feed, "b" would leave just the "b".
    FormFeedHandler = CountFormFeed;
    BellHandler = CountBell;
    FormFeeds = Bells = 0;
    AnsiWrite(c.Input);
    std::string shown(c.Shown);
    // RowText returns the full row, so the expected text is padded to its width; this also proves
    // that nothing follows it.
    shown.resize(TextColumns, ' ');
    const std::string input(c.Input.substr(1));
    EXPECT_EQ(RowText(1), shown) << input;
    EXPECT_EQ(RowText(2), std::string(TextColumns, ' ')) << input;
    EXPECT_EQ(FormFeeds, c.FormFeeds) << input;
    EXPECT_EQ(Bells, c.Bells) << input;
    // A sequence that fails must not have applied the parameters it had already read.
    EXPECT_EQ(int(TextAttribute), Grey) << input;
    EXPECT_EQ(ParserState, AnsiParseState::Idle) << input;
  }
}

// Wherever the cut falls, the line end must neither print the held characters nor close the
// sequence. Row 1 stays blank and X appears on row 2 in 0x0C, red from 31 with the intensity from
// 1.
TEST_F(AnsiTest, SequenceSplitAcrossLinesContinuesAfterTheLineEnd) {
  struct Case {
    std::string_view First, Second;
  };
  const Case cases[] = {
      {"\x1b", "[1;31mX"}, {"\x1b[", "1;31mX"}, {"\x1b[1;", "31mX"}, {"\x1b[1;3", "1mX"}};
  for (const Case& c : cases) {
    Fresh();
    AnsiWrite(c.First);
    WriteLineEnd();
    AnsiWrite(c.Second);
    const std::string input(c.First.substr(1));
    EXPECT_EQ(RowText(1), std::string(TextColumns, ' ')) << input;
    EXPECT_EQ(RowText(2, 1, 2), "X ") << input;
    EXPECT_EQ(int(AttributeAt(1, 2)), 0x0C) << input;
  }
}

TEST_F(AnsiTest, WriteTakesTheFirst255CharactersOfAnyValue) {
  // The explicit length keeps the zero byte inside the string; without it the text would end after
  // "a".
  std::string text("a\0b\xdb", 4);
  text.resize(300, 'x');
  AnsiWrite(text);
  EXPECT_EQ(RowText(1, 1, 5), std::string("a\0b\xdbx", 5));
  // 255 characters fill three rows and 15 cells of the fourth, so the cursor waits in column 16
  // and the 45 characters beyond are gone.
  EXPECT_EQ(RowText(4, 1, 16), std::string(LineCapacity - 3 * TextColumns, 'x') + ' ');
  AnsiWrite("");
  EXPECT_EQ(CursorColumn(), 16);
  EXPECT_EQ(CursorRow(), 4);
}

TEST_F(AnsiTest, FormFeedClearsRowsOneTo23AndLeavesTheWindowThere) {
  FillScreen('#');
  TextAttribute = EraseAttribute;
  MoveCursor(40, 20);
  AnsiWrite("\f");
  EXPECT_EQ(Machine().WindowLeft, 0);
  EXPECT_EQ(Machine().WindowTop, 0);
  EXPECT_EQ(Machine().WindowRight, TextColumns - 1);
  // The machine counts from 0, so 22 is row 23.
  EXPECT_EQ(Machine().WindowBottom, 22);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(RowText(1), std::string(TextColumns, ' '));
  EXPECT_EQ(RowText(23), std::string(TextColumns, ' '));
  EXPECT_EQ(int(AttributeAt(80, 23)), EraseAttribute);
  EXPECT_EQ(RowText(24), std::string(TextColumns, '#'));

  // In the 23-row window the erases' moves to row 24 are ignored.
  FillScreen('#');
  AnsiWrite("\x1b[2J");
  EXPECT_EQ(RowText(23), std::string(TextColumns, ' '));
  EXPECT_EQ(RowText(24), std::string(TextColumns, '#'));
  FillScreen('#');
  // The erase meant for row 24 follows a move that is ignored, so it blanks row 23 from its first
  // column, including columns 1 to 9 to the left of the cursor.
  MoveCursor(10, 23);
  AnsiWrite("\x1b[0J");
  EXPECT_EQ(RowText(22), std::string(TextColumns, '#'));
  EXPECT_EQ(RowText(23), std::string(TextColumns, ' ')) << "the last row's erase lands on row 23";
  EXPECT_EQ(RowText(24), std::string(TextColumns, '#'));
}

// Keeps a virtual clock of its own and notes the speaker's tone through each wait.
class ToneLogHost final : public Host {
 public:
  struct Tone {
    uint16_t Hz;
    int64_t Ns;
    bool operator==(const Tone&) const = default;
  };

  int64_t NowNs() override { return nowNs_; }
  // The tone is noted before the clock moves, with the length of the wait. A deadline already
  // reached returns at once, so the clock can't run backwards and no empty entry is logged.
  void WaitUntil(int64_t deadlineNs, bool) override {
    if (deadlineNs <= nowNs_) return;
    Tones.push_back({Machine().ToneHz, deadlineNs - nowNs_});
    nowNs_ = deadlineNs;
  }
  // Polling costs a millisecond of virtual time, so a loop that polls for a moment to come does
  // reach it.
  void IdlePoll() override { nowNs_ += NsPerMs; }

  std::vector<Tone> Tones;

 private:
  int64_t nowNs_ = 0;
};

// The logs must match exactly: one 200 ms wait at 220 Hz per bell, and no other wait, not even a
// silent one. The second row shows that a bell which breaks off a sequence still sounds.
TEST_F(AnsiTest, BellSounds220HzFor200Ms) {
  const ToneLogHost::Tone bell{220, 200 * NsPerMs};
  struct Case {
    std::string_view Input;
    std::vector<ToneLogHost::Tone> Tones;
  };
  const Case cases[] = {{"\a", {bell}}, {"\x1b[1\a", {bell}}, {"x\ay\a", {bell, bell}}};
  // The clock runs on from row to row; this does no harm, because the log holds durations and not
  // times.
  ToneLogHost host;
  for (const Case& c : cases) {
    Fresh();
    host.Tones.clear();
    AttachHost(&host);
    AnsiWrite(c.Input);
    EXPECT_TRUE(host.Tones == c.Tones) << "after " << c.Input.size() << "-byte input";
    EXPECT_EQ(Machine().ToneHz, 0) << "the speaker is off again";
  }
}

// Real art, drawn as the show gives it: the cursor never leaves the window, and a line given
// whole (which writes runs of plain text at once) leaves the same screen, cursor, colours
// and parser state as its characters given one by one.
TEST_F(AnsiTest, CorpusScreensDrawAsTheirCharactersOneByOneWithTheCursorInTheWindow) {
  // The macro must be a string literal, since it is joined to "/ansi" at compile time.
  const std::filesystem::path directory = ZARPH_CORPUS "/ansi";
  ASSERT_TRUE(std::filesystem::is_directory(directory)) << directory;
  struct Drawn {
    std::vector<uint8_t> Screen;
    int Column = 0, Row = 0;
    uint8_t Attribute = 0;
    AnsiParseState State = AnsiParseState::Idle;
    std::string Held;
    bool operator==(const Drawn&) const = default;
  };
  auto drawnNow = [] {
    // Screen and held characters are copied, because the next Fresh starts the machine and the
    // interpreter anew beneath them.
    const uint8_t* text = MemBlock(TextSegment, 0, TextScreenBytes);
    return Drawn{{text, text + TextScreenBytes}, CursorColumn(), CursorRow(), TextAttribute, ParserState,
                 std::string(HeldChars.View())};
  };
  bool anyScreen = false;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(directory)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    anyScreen = anyScreen || !bytes.empty();
    Fresh();
    for (size_t at = 0; at < bytes.size(); at += LineCapacity) {
      AnsiWrite(std::string_view(bytes).substr(at, LineCapacity));
      // Checked after each piece, so a failure names the byte offset at which that piece starts.
      ASSERT_TRUE(CursorInsideWindow()) << entry.path().filename() << " after byte " << at;
    }
    const Drawn whole = drawnNow();
    Fresh();
    for (const char c : bytes) AnsiWriteChar(c);
    EXPECT_TRUE(drawnNow() == whole) << entry.path().filename();
  }
  // Without this, a directory that is empty or holds nothing but empty files would pass without
  // drawing anything.
  EXPECT_TRUE(anyScreen) << "no screen in " << directory;
}

}  // namespace
