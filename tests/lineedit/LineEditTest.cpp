/*
 * Runs the field editor on the test machine with scripted keys and checks what it hands back and
 * what it leaves on the screen. Start loads the key script, LineEditInit must follow any change of
 * the equipment word, and each EditField call then reads keys up to the one that ends it, leaving
 * the rest for the next call. InsertMode is a global that outlives an edit, so the fixture sets it
 * before and after each test. Columns and rows are counted from 1 in the editor and from 0 in the
 * machine's cursor, which explains the differences of one in the checks.
 */
#include "lineedit/LineEdit.h"

#include <string>
#include <vector>

#include "support/MachineFixture.h"
#include "pc/Platform.h"

using namespace std::string_literals;

namespace {

// The adapter is told from bits 4 and 5: both set means monochrome, so 0x0023, with only bit 5 of
// the two, is colour.
constexpr uint16_t ColourEquipment = 0x0023;      // 80x25 colour at power-on
constexpr uint16_t MonoEquipment = 0x0030;        // 80x25 monochrome
constexpr uint16_t Colour40Equipment = 0x0010;    // 40x25 colour: only bit 4
constexpr uint16_t HiddenShape = 0x2000;
constexpr uint16_t ColourNormalShape = 0x0607;
constexpr uint16_t ColourTallShape = 0x0207;
constexpr uint16_t MonoNormalShape = 0x0A0B;
constexpr uint16_t MonoTallShape = 0x020B;

constexpr int FieldColumn = 10;
constexpr int FieldRow = 5;

struct EditCase {
  // A blank only separates keys in the script, so "9 <Enter>" types no blank; <Space> does.
  const char* Keys;
  const char* Start;
  int Width;
  bool Insert;
  std::string Text;     // as handed back
  int Position;         // of the cursor in the field on return, from 1
  std::string LastKey;
};

struct EditResult {
  std::string Text;
  int Cursor = 0;
  std::string LastKey;
};

// Text longer than the width comes back uncut, so ExpectEdits cuts it itself.
std::string Padded(std::string text, int width) {
  if (int(text.size()) < width) text.resize(width, ' ');
  return text;
}

class LineEditTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    LineEditInit();
    InsertMode = true;
  }
  void TearDown() override {
    InsertMode = true;  // as every run starts, for whatever runs next in this process
    MachineTest::TearDown();
  }

  // Restarts the machine with `keys` and runs one edit at (FieldColumn, FieldRow).
  EditResult Edit(const std::string& keys, const std::string& start, int width, bool insert = true,
                  int column = FieldColumn) {
    // The order matters: LineEditInit looks at the machine that Start has just set up, and the
    // mode is set last so that the case decides it.
    Start(keys);
    LineEditInit();
    InsertMode = insert;
    return EditAgain(start, width, column);
  }

  // Another edit on the same machine, with the keys the script has left.
  static EditResult EditAgain(const std::string& start, int width, int column = FieldColumn) {
    ShortString<255> text(start);
    uint8_t cursor = 200;  // its value on entry must not matter
    // A value no key in these tests gives, so an edit that failed to set it would show.
    ShortString<2> lastKey("??");
    EditField(text, cursor, uint8_t(column), FieldRow, uint8_t(width), lastKey);
    return {std::string(text.View()), cursor, std::string(lastKey.View())};
  }

  void ExpectEdits(const std::vector<EditCase>& cases) {
    for (const EditCase& c : cases) {
      SCOPED_TRACE("keys \""s + c.Keys + "\" on \"" + c.Start + "\", width " +
                   std::to_string(c.Width) + (c.Insert ? ", insert" : ", overwrite"));
      const EditResult result = Edit(c.Keys, c.Start, c.Width, c.Insert);
      EXPECT_EQ(result.Text, c.Text);
      // Position 2 with the field at column 10 is column 11 here, and 10 in the machine's CursorX
      // below.
      EXPECT_EQ(result.Cursor, FieldColumn + c.Position - 1);
      EXPECT_EQ(result.LastKey, c.LastKey);
      EXPECT_EQ(Machine().CursorX, FieldColumn + c.Position - 2) << "the cursor on the screen";
      EXPECT_EQ(Machine().CursorY, FieldRow - 1);
      // Only the field's own columns are compared: "123456" in a width of 3 is checked as "123".
      EXPECT_EQ(RowText(FieldRow, FieldColumn, FieldColumn + c.Width - 1),
                Padded(c.Text, c.Width).substr(0, c.Width))
          << "the field as last drawn";
    }
  }
};

// Typing on the last position replaces it and does not move on. With "abcd" in a width of 3 the
// cursor reaches position 3 after b, c goes there, and d then replaces c, which gives "abd".
TEST_F(LineEditTest, TypedCharactersInsertOrOverwrite) {
  ExpectEdits({
      {"9 <Enter>", "123", 3, true, "912", 2, "\r"},  // the last character falls out
      {"9 <Enter>", "123", 3, false, "923", 2, "\r"},
      {"<End> 9 <Enter>", "12", 3, true, "129", 3, "\r"},  // the last position is replaced
      {"<End> 9 <Enter>", "12", 3, false, "129", 3, "\r"},
      {"abcd <Enter>", "", 3, true, "abd", 3, "\r"},  // the cursor stays on the last position
      {"abcd <Enter>", "", 3, false, "abd", 3, "\r"},
      {"<Right> <Space> <Enter>", "12", 3, true, "1 2", 3, "\r"},
      {"<Space> <Enter>", "5", 3, true, " 5", 2, "\r"},  // leading blanks stay
      {"x- <Enter>", "10", 2, false, "x-", 2, "\r"},     // nothing is filtered
      {"<x7F> <xB0> <xFF> <Enter>", "12", 3, true, "12", 1, "\r"},  // ignored, edit goes on
  });
}

// End goes to the position after the last character that is not blank, but no further than the
// width: "12" in 3 gives 3, and "1 2" would give 4 and is held at 3.
TEST_F(LineEditTest, CursorKeysStopAtTheFieldsEdges) {
  ExpectEdits({
      {"<Left> <Enter>", "123", 3, true, "123", 1, "\r"},
      {"<Right> <Right> <Right> <Right> <Esc>", "123", 3, true, "123", 3, "\x1b"},
      {"<Right> <Right> <Left> <Tab>", "123", 3, true, "123", 2, "\t"},
      {"<End> <Home> <Enter>", "12", 3, true, "12", 1, "\r"},
      {"<End> <Enter>", "12", 3, true, "12", 3, "\r"},   // on the blank after the text
      {"<End> <Enter>", "", 3, true, "", 1, "\r"},       // all blank: the first column
      {"<End> <Enter>", "1", 3, true, "1", 2, "\r"},
      {"<End> <Enter>", "1 2", 3, true, "1 2", 3, "\r"},  // past the last column: held at it
      {"<End> <Enter>", " 1", 3, true, " 1", 3, "\r"},
      {"<End> <Enter>", "ab", 1, true, "ab", 1, "\r"},  // longer than the field
  });
}

// Ctrl-Right looks for the next blank and goes past the run of blanks, so in "ab cd ef" it stops
// at 4, 7 and then 10, the end of the field. Ctrl-Left from inside a word passes that word's own
// start: from the f at 8 it goes to 4, while from the blank at 9 it goes to 7.
TEST_F(LineEditTest, WordLeftAndRight) {
  ExpectEdits({
      {"<C-Right> <Enter>", "ab cd ef", 10, true, "ab cd ef", 4, "\r"},
      {"<C-Right> <C-Right> <C-Right> <Enter>", "ab cd ef", 10, true, "ab cd ef", 10, "\r"},
      // No blank before the last position: the cursor stays.
      {"<C-Right> <C-Right> <C-Right> <C-Right> <Enter>", "ab cd ef", 10, true, "ab cd ef", 10,
       "\r"},
      {"<C-Right> <Enter>", "12", 3, true, "12", 1, "\r"},
      {"<Right> <C-Right> <Enter>", "a  b", 10, true, "a  b", 3, "\r"},  // from a blank
      {"<End> <C-Left> <Enter>", "ab cd ef", 10, true, "ab cd ef", 7, "\r"},  // blank after a word
      {"<End> <Left> <C-Left> <Enter>", "ab cd ef", 10, true, "ab cd ef", 4, "\r"},  // inside one
      {"<End> <C-Left> <C-Left> <Enter>", "ab cd ef", 10, true, "ab cd ef", 4, "\r"},
      {"<C-Right> <C-Left> <Enter>", "ab cd ef", 10, true, "ab cd ef", 1, "\r"},
      {"<C-Left> <Enter>", "ab", 3, true, "ab", 1, "\r"},
      {"<End> <C-Left> <Enter>", " ab cd", 6, true, " ab cd", 1, "\r"},  // stops on a blank at 1
  });
}

// Ctrl-W takes any blanks at the cursor, the word and the blank after it: from position 2 of "a bc
// d" that is " bc ", leaving "ad". Blanks left at the end are not handed back, so removing the d
// gives "a bc". Backspace on the first position does nothing, and the edit goes on.
TEST_F(LineEditTest, DeletionKeys) {
  ExpectEdits({
      {"<Right> <Del> <Enter>", "123", 3, true, "13", 2, "\r"},
      {"<End> <Del> <Enter>", "123", 3, true, "12", 3, "\r"},
      {"<Right> <C-E> <Enter>", "123", 3, true, "1", 2, "\r"},
      {"<C-E> <Enter>", "123", 3, true, "", 1, "\r"},
      {"<Backspace> <Enter>", "123", 3, true, "123", 1, "\r"},
      {"<End> <Backspace> <Enter>", "123", 3, true, "13", 2, "\r"},
      {"<End> <Backspace> <Enter>", "12", 3, true, "1", 2, "\r"},
      {"<Right> <Right> <C-W> <Enter>", "a bc d", 6, true, "a d", 3, "\r"},
      {"<Right> <C-W> <Enter>", "a bc d", 6, true, "ad", 2, "\r"},  // the blank and the next word
      {"<End> <C-W> <Enter>", "a bc d", 6, true, "a bc", 6, "\r"},
      {"<C-W> <Enter>", "", 3, true, "", 1, "\r"},
      {"<C-W> <Enter>", "abc", 3, true, "", 1, "\r"},
  });
}

// An extended key comes back as two characters, 0 and the scan code, and other keys as one. The
// expected strings need the s suffix, since a plain literal would end at its first 0.
TEST_F(LineEditTest, OtherKeysEndTheEditAndAreHandedBack) {
  ExpectEdits({
      {"<Right> <Enter>", "12", 3, true, "12", 2, "\r"},
      {"<Right> <Esc>", "12", 3, true, "12", 2, "\x1b"},
      {"<Tab>", "12", 3, true, "12", 1, "\t"},
      {"<C-A>", "12", 3, true, "12", 1, "\x01"},
      {"<x00>", "12", 3, true, "12", 1, "\0\0"s},  // an extended key with scan code 0
      {"<Up>", "12", 3, true, "12", 1, "\0\x48"s},
      {"<Down>", "12", 3, true, "12", 1, "\0\x50"s},
      {"<PgUp>", "12", 3, true, "12", 1, "\0\x49"s},
      {"<PgDn>", "12", 3, true, "12", 1, "\0\x51"s},
      {"<F1>", "12", 3, true, "12", 1, "\0\x3B"s},
      {"<F12>", "12", 3, true, "12", 1, "\0\x86"s},
      {"<s4C>", "12", 3, true, "12", 1, "\0\x4C"s},  // the keypad's middle key
  });
}

TEST_F(LineEditTest, FieldIsDrawnInTheCallersAttributeInsideTheWindow) {
  Start("<Enter>");
  LineEditInit();
  // Field coordinates are relative to this window: column 37 is 11 + 37 - 1 = 47 on the screen,
  // and row 8 is 6 + 8 - 1 = 13.
  SetWindow(11, 6, 70, 20);
  TextAttribute = 0x1F;
  ShortString<255> text("10");
  uint8_t cursor = 99;
  ShortString<2> lastKey;
  EditField(text, cursor, 37, 8, 3, lastKey);  // screen column 47, row 13
  EXPECT_EQ(RowText(13, 46, 50), " 10  ");
  for (int column = 47; column <= 49; ++column) EXPECT_EQ(AttributeAt(column, 13), 0x1F);
  EXPECT_EQ(AttributeAt(50, 13), StartAttribute) << "nothing right of the field";
  EXPECT_EQ(Machine().CursorX, 46);
  EXPECT_EQ(Machine().CursorY, 12);
  EXPECT_EQ(Machine().CursorShape, ColourTallShape) << "insert mode at the start of the run";
  EXPECT_EQ(text, "10");
  // The cursor handed back stays relative to the window, although the machine's own cursor is at
  // screen column 47.
  EXPECT_EQ(cursor, 37);
  EXPECT_EQ(lastKey, "\r");
}

// A start column above 48 is taken as 48. Three presses of Right are held at position 3, where the
// 9 replaces the blank after "12", so the row shows "129" and the cursor stays two columns right
// of the start.
TEST_F(LineEditTest, FieldRightOfColumn48IsDrawnAndEditedAt48) {
  struct Case {
    int Column;
    int Drawn;
  };
  for (Case c : {Case{1, 1}, {47, 47}, {48, 48}, {49, 48}, {70, 48}, {255, 48}}) {
    SCOPED_TRACE("column " + std::to_string(c.Column));
    const EditResult result = Edit("<Right> <Right> <Right> 9 <Enter>", "12", 3, true, c.Column);
    EXPECT_EQ(RowText(FieldRow, c.Drawn, c.Drawn + 2), "129");
    EXPECT_EQ(result.Cursor, c.Drawn + 2);
    EXPECT_EQ(Machine().CursorX, c.Drawn + 1);
    // For 49 the column looked at is 51, the first one right of the field drawn at 48 to 50. 255
    // is left out because that column is not on the screen.
    if (c.Drawn != c.Column && c.Column + 2 <= TextColumns) {
      EXPECT_EQ(CharAt(c.Column + 2, FieldRow), ' ') << "nothing where the field was asked for";
    }
  }
}

// Inserting shifts only inside the field: 9 before "123456" pushes out the 3 and leaves "456"
// where it was. Deleting pulls the hidden rest in: Del gives "23456", and Ctrl-E at position 2
// removes just positions 2 and 3, so "1456" is left.
TEST_F(LineEditTest, TextLongerThanTheFieldKeepsItsLength) {
  ExpectEdits({
      {"<Enter>", "123456", 3, true, "123456", 1, "\r"},
      {"<End> <Enter>", "123456", 3, true, "123456", 3, "\r"},
      {"<Del> <Enter>", "123456", 3, true, "23456", 1, "\r"},
      {"9 <Enter>", "123456", 3, true, "912456", 2, "\r"},  // position 3 falls out
      {"<End> 9 <Enter>", "123456", 3, false, "129456", 3, "\r"},
      {"<Right> <C-E> <Enter>", "123456", 3, true, "1456", 2, "\r"},  // long enough: no blanks
      {"<C-W> <Enter>", "12 456", 3, true, "456", 1, "\r"},
      {"<End> <C-Right> <Enter>", "12 456", 3, true, "12 456", 3, "\r"},
  });
  const EditResult result = Edit("<Enter>", "123456", 3);
  EXPECT_EQ(RowText(FieldRow, FieldColumn, FieldColumn + 6), "123456 ") << "drawn whole";
}

TEST_F(LineEditTest, WidthOutsideOneTo79IsTakenAsTheNearerLimit) {
  // A width of 0 acts as 1, so the first position is also the last: the 9 replaces the 1 and the
  // cursor stays.
  EditResult result = Edit("9 <Enter>", "12", 0);
  EXPECT_EQ(result.Text, "92");
  EXPECT_EQ(result.Cursor, FieldColumn);

  result = Edit("<End> <Enter>", std::string(100, 'x'), 200, true, 1);
  EXPECT_EQ(result.Cursor, 79);
  Start("<Enter>");
  MoveCursor(1, FieldRow);
  // The row is filled to its last column first, so that the blanks of an empty field show exactly
  // how far it is drawn: 79 columns, with the o in column 80 left.
  WriteText(std::string(TextColumns, 'o'));
  EditAgain("", 200, 1);
  EXPECT_EQ(RowText(FieldRow, 1, 79), std::string(79, ' '));
  EXPECT_EQ(CharAt(80, FieldRow), 'o');
}

TEST_F(LineEditTest, CursorShapesFollowTheAdapter) {
  struct Case {
    uint16_t Equipment;
    bool Mono;
    uint16_t Normal;
    uint16_t Tall;
  };
  // The last row sets the other bits around the two that count, 0xFF3F in all, and must still be
  // monochrome.
  for (Case c : {Case{ColourEquipment, false, ColourNormalShape, ColourTallShape},
                 {Colour40Equipment, false, ColourNormalShape, ColourTallShape},
                 {MonoEquipment, true, MonoNormalShape, MonoTallShape},
                 {MonoEquipment | 0xFF0F, true, MonoNormalShape, MonoTallShape}}) {
    SCOPED_TRACE("equipment word " + std::to_string(c.Equipment));
    // The word has to be in place before LineEditInit, which picks the adapter and with it the
    // shapes that the calls below set.
    Machine().EquipmentWord = c.Equipment;
    LineEditInit();
    EXPECT_EQ(MonoAdapter, c.Mono);
    NormalCursor();
    EXPECT_EQ(Machine().CursorShape, c.Normal);
    TallCursor();
    EXPECT_EQ(Machine().CursorShape, c.Tall);
    HideCursor();
    EXPECT_EQ(Machine().CursorShape, HiddenShape);
  }
}

TEST_F(LineEditTest, InsertModeCarriesOverToTheNextEditOnEitherAdapter) {
  struct Case {
    uint16_t Equipment;
    uint16_t Normal;
    uint16_t Tall;
  };
  for (Case c : {Case{ColourEquipment, ColourNormalShape, ColourTallShape},
                 {MonoEquipment, MonoNormalShape, MonoTallShape}}) {
    SCOPED_TRACE("equipment word " + std::to_string(c.Equipment));
    // One script serves four edits, each ending at its own <Enter>: Ins turns insert off, 9
    // overwrites, Ins turns it on again and 9 inserts, and the last two cancel out. The edits go
    // through EditAgain, because Edit would restart the machine and set InsertMode itself.
    Start("<Ins> <Enter> 9 <Enter> <Ins> 9 <Enter> <Ins> <Ins> <Enter>");
    Machine().EquipmentWord = c.Equipment;
    LineEditInit();
    InsertMode = true;

    EXPECT_EQ(EditAgain("123", 3).LastKey, "\r");
    EXPECT_FALSE(InsertMode);
    EXPECT_EQ(Machine().CursorShape, c.Normal) << "the edit ends in its mode's shape";

    EXPECT_EQ(EditAgain("123", 3).Text, "923") << "the next edit starts in overwrite mode";
    EXPECT_EQ(Machine().CursorShape, c.Normal);

    // Ins is pressed before the 9 in this edit, so the new mode already holds for the next
    // character: the 9 is inserted and the 3 falls out.
    EXPECT_EQ(EditAgain("123", 3).Text, "912");
    EXPECT_TRUE(InsertMode);
    EXPECT_EQ(Machine().CursorShape, c.Tall);

    EditAgain("", 3);
    EXPECT_TRUE(InsertMode) << "Ins twice";
  }
}

}  // namespace
