// The field is redrawn whole after every key, with the cursor hidden meanwhile. A cursor move
// that leaves the field is brought back to its edge when the cursor is next placed, so the
// moving keys need no edge checks of their own.
#include "lineedit/LineEdit.h"

#include <algorithm>

#include "pc/Platform.h"
#include "screens/Cursor.h"

bool InsertMode = true;
bool MonoAdapter = false;

void ResetLineEditState() {
  InsertMode = true;
  MonoAdapter = false;
}

namespace {
const bool ResetAtPowerOn = AtPowerOn(ResetLineEditState);
}  // namespace

namespace {

// Bits 4-5 of the equipment word give the video mode at power-on; both set is 80x25 mono.
constexpr uint16_t InitialVideoModeBits = 0x0030;

// Scan codes of the extended keys that edit.
constexpr uint8_t HomeScanCode = PcKey::Home;
constexpr uint8_t LeftScanCode = PcKey::Left;
constexpr uint8_t RightScanCode = PcKey::Right;
constexpr uint8_t EndScanCode = PcKey::End;
constexpr uint8_t InsScanCode = PcKey::Insert;
constexpr uint8_t DelScanCode = PcKey::Delete;
constexpr uint8_t CtrlLeftScanCode = PcKey::CtrlLeft;
constexpr uint8_t CtrlRightScanCode = PcKey::CtrlRight;

// Control characters that edit.
constexpr uint8_t CtrlEKey = 0x05;
constexpr uint8_t BackspaceKey = PcKeyChar::Backspace;
constexpr uint8_t CtrlWKey = 0x17;

constexpr uint8_t FirstTypedCharacter = 0x20;
constexpr uint8_t LastTypedCharacter = 0x7E;  // 7Fh and the high half of the code page are ignored

constexpr char Blank = ' ';
constexpr uint8_t RightmostFieldColumn = 48;  // a field asked for further right starts here
// A field holds one row's worth of text; a width of 0 would leave the cursor no position.
constexpr int MaxFieldWidth = 79;

// One call of EditField. Positions in the text count from 1; Cursor is a window column.
struct Field {
  ShortString<255>& Text;
  uint8_t& Cursor;
  uint8_t Column;
  uint8_t Row;
  int Width;
  bool Done;
};

void ShowModeCursor() {
  if (InsertMode) {
    TallCursor();
  } else {
    NormalCursor();
  }
}

int CursorPosition(const Field& field) { return field.Cursor - field.Column + 1; }

// The column may land off the field (PlaceCursor brings it back), but never outside the
// 8-bit variable, where it would wrap round to the other edge.
void MoveToPosition(Field& field, int position) {
  field.Cursor = static_cast<uint8_t>(std::clamp(field.Column + position - 1, 0, 255));
}

bool IsBlankAt(const Field& field, int position) { return field.Text.At(position) == Blank; }

void PadToWidth(ShortString<255>& text, int width) {
  while (text.Length() < width) text.Append(Blank);
}

// Deletes the character at `position`; a blank at the end keeps the text's length.
void CloseUp(ShortString<255>& text, int position) {
  text.Delete(position);
  text.Append(Blank);
}

void DrawField(Field& field) {
  HideCursor();
  field.Column = std::min(field.Column, RightmostFieldColumn);
  MoveCursor(field.Column, field.Row);
  WriteText(field.Text.View());
}

void PlaceCursor(Field& field) {
  const int lastColumn = field.Column + field.Width - 1;
  if (field.Cursor < field.Column) field.Cursor = field.Column;
  if (field.Cursor > lastColumn) field.Cursor = static_cast<uint8_t>(lastColumn);
  MoveCursor(field.Cursor, field.Row);
  ShowModeCursor();
}

// The position after the last non-blank character of the whole text, 1 when all is blank.
int EndPosition(const ShortString<255>& text) {
  int last = text.Length();
  while (last >= 1 && text.At(last) == Blank) --last;
  return last + 1;
}

// Only the positions before the field's last are searched for the blank that ends the word.
int WordRightPosition(const Field& field, int position) {
  for (int at = position; at <= field.Width - 1; ++at) {
    if (IsBlankAt(field, at)) return at + 1;
  }
  return position;
}

int SkipLeftWhile(const Field& field, int at, bool blank) {
  while (at >= 1 && IsBlankAt(field, at) == blank) --at;
  return at;
}

// Out of the word (or blanks) under the cursor, over the blanks before it, then over the
// word before those. Stopping on a blank in position 1 still gives position 1.
int WordLeftPosition(const Field& field, int position) {
  int at = SkipLeftWhile(field, position, false);
  at = SkipLeftWhile(field, at, true);
  at = SkipLeftWhile(field, at, false);
  return at >= 2 ? at + 1 : 1;
}

void HandleExtendedKey(Field& field, uint8_t scanCode) {
  const int position = CursorPosition(field);
  switch (scanCode) {
    case LeftScanCode: MoveToPosition(field, position - 1); break;
    case RightScanCode: MoveToPosition(field, position + 1); break;
    case HomeScanCode: MoveToPosition(field, 1); break;
    case EndScanCode: MoveToPosition(field, EndPosition(field.Text)); break;
    case DelScanCode: CloseUp(field.Text, position); break;
    case InsScanCode:
      InsertMode = !InsertMode;
      ShowModeCursor();
      break;
    case CtrlLeftScanCode: MoveToPosition(field, WordLeftPosition(field, position)); break;
    case CtrlRightScanCode: MoveToPosition(field, WordRightPosition(field, position)); break;
    default: field.Done = true; break;
  }
}

void HandleControlKey(Field& field, uint8_t code) {
  const int position = CursorPosition(field);
  switch (code) {
    case BackspaceKey:
      if (position > 1) {
        CloseUp(field.Text, position - 1);
        MoveToPosition(field, position - 1);
      }
      break;
    case CtrlEKey:
      field.Text.Delete(position, field.Width - position + 1);
      PadToWidth(field.Text, field.Width);
      break;
    case CtrlWKey:
      // Each deletion brings a blank in at the end, so a blank reaches the cursor at last.
      do {
        CloseUp(field.Text, position);
      } while (!IsBlankAt(field, position));
      CloseUp(field.Text, position);
      break;
    default: field.Done = true; break;
  }
}

// Inserting drops the field's last character first, so the text never grows; at the last
// position both modes come down to writing over it.
void TypeCharacter(Field& field, char character) {
  const int position = CursorPosition(field);
  if (InsertMode) {
    field.Text.Delete(field.Width);
    field.Text.Insert(position, character);
  } else {
    field.Text.At(position) = character;
  }
  MoveToPosition(field, position + 1);
}

void HandleKey(Field& field, const ShortString<2>& key) {
  const auto code = static_cast<uint8_t>(key.At(1));
  if (key.Length() == 2) {
    HandleExtendedKey(field, static_cast<uint8_t>(key.At(2)));
  } else if (code < FirstTypedCharacter) {
    HandleControlKey(field, code);
  } else if (code <= LastTypedCharacter) {
    TypeCharacter(field, key.At(1));
  }
}

void TrimTrailingBlanks(ShortString<255>& text) {
  int length = text.Length();
  while (length >= 1 && text.At(length) == Blank) --length;
  text.Truncate(length);
}

}  // namespace

void LineEditInit() {
  Registers registers;
  CallInterrupt(EquipmentInterrupt, registers);
  MonoAdapter = (registers.AX & InitialVideoModeBits) == InitialVideoModeBits;
}

void HideCursor() { SetCursorShape(HiddenCursorShape); }

void NormalCursor() {
  SetCursorShape(MonoAdapter ? MonoNormalCursorShape : ColourNormalCursorShape);
}

void TallCursor() {
  SetCursorShape(MonoAdapter ? MonoTallCursorShape : ColourTallCursorShape);
}

ShortString<2> ReadKeyString() {
  ShortString<2> key;
  key.Append(static_cast<char>(ReadKeyChar()));
  const bool more = KeyAvailable();
  if (key.At(1) == PcKeyChar::Extended && more) key.Append(static_cast<char>(ReadKeyChar()));
  return key;
}

void EditField(ShortString<255>& fieldText, uint8_t& fieldCursor, uint8_t fieldColumn,
               uint8_t fieldRow, uint8_t fieldWidth, ShortString<2>& lastKey) {
  Field field{fieldText, fieldCursor, fieldColumn, fieldRow,
              std::clamp<int>(fieldWidth, 1, MaxFieldWidth), false};
  field.Cursor = 0;
  PadToWidth(field.Text, field.Width);
  ShortString<2> key;
  while (!field.Done) {
    DrawField(field);
    PlaceCursor(field);
    key = ReadKeyString();
    HandleKey(field, key);
  }
  TrimTrailingBlanks(field.Text);
  lastKey = key;
}
