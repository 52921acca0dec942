// The ANSI interpreter. Malformed input is never an error: whatever cannot be understood is
// shown as text, so a damaged screen still draws everything it can.
#include "ansi/Ansi.h"

#include <algorithm>

#include "pc/Platform.h"
#include "screens/Colours.h"

namespace {

constexpr char Escape = 27;
constexpr char FormFeed = AnsiFormFeedCharacter;
constexpr char Bell = AnsiBellCharacter;
constexpr char Blank = ' ';

constexpr size_t WriteCapacity = 255;  // the program's general string

constexpr uint8_t PlainAttribute = LightGrey;  // on black, no blink
constexpr uint8_t IntensityBit = 0x08;
constexpr uint8_t BlinkBit = 0x80;

// ANSI numbers the colours red-green-blue from bit 0, the PC blue-green-red.
constexpr std::array<uint8_t, 8> PcColour = {Black, Red, Green, Brown, Blue, Magenta, Cyan, LightGrey};

constexpr int PageBottomRow = 23;  // the form feed's page leaves the screen's last two rows
constexpr uint16_t BellHz = 220;
constexpr uint16_t BellMs = 200;

void ClearPage() {
  SetWindow(1, 1, TextColumns, PageBottomRow);
  ClearWindow();
}

void SoundBell() {
  ToneOn(BellHz);
  DelayMs(BellMs);
  ToneOff();
}

}  // namespace

AnsiParseState ParserState = AnsiParseState::Idle;
ShortString<AnsiHeldLimit> HeldChars;
int ParamCount = 1;
std::array<ShortString<AnsiParamDigits>, AnsiParamSlots> ParamText;
std::array<int, AnsiParamSlots> ParamValue{};
std::array<bool, AnsiParamSlots> ParamMissing{};
bool ReverseOn = false;
bool BoldOn = false;
uint8_t SavedColumn = 1;
uint8_t SavedRow = 1;
// Installed from the start, so that text written before AnsiInit cannot reach a null handler.
AnsiHandler FormFeedHandler = ClearPage;
AnsiHandler BellHandler = SoundBell;

void ResetAnsiState() {
  ParserState = AnsiParseState::Idle;
  HeldChars = ShortString<AnsiHeldLimit>();
  ParamCount = 1;
  ParamText.fill(ShortString<AnsiParamDigits>());
  ParamValue = {};
  ParamMissing = {};
  ReverseOn = false;
  BoldOn = false;
  SavedColumn = 1;
  SavedRow = 1;
  FormFeedHandler = ClearPage;
  BellHandler = SoundBell;
}

namespace {
const bool ResetAtPowerOn = AtPowerOn(ResetAnsiState);
}  // namespace

namespace {

void RunHandler(AnsiHandler handler) {
  if (handler != nullptr) handler();
}

// Writes out the held characters, emptied first so that a handler which itself writes
// through the interpreter finds no sequence characters left over.
void WriteHeld(bool withHandlers) {
  const ShortString<AnsiHeldLimit> held = HeldChars;
  HeldChars.Truncate(0);
  for (char c : held.View()) {
    if (withHandlers && c == FormFeed) {
      RunHandler(FormFeedHandler);
    } else if (withHandlers && c == Bell) {
      RunHandler(BellHandler);
    } else {
      WriteText(c);
    }
  }
}

// A target left of or above the window stops at its edge; one right of or below it is
// ignored by the console, so the cursor stays put.
void MoveClamped(int x, int y) { MoveCursor(std::max(x, 1), std::max(y, 1)); }

// Blanks on the cursor's row by writing spaces, so they advance the cursor like text; only a
// span ending at the erases' right column is cleared to the window's edge instead.
void EraseSpan(int first, int last) {
  MoveCursor(first, CursorRow());
  if (last == EraseRightColumn) {
    ClearToLineEnd();
    return;
  }
  for (int column = first; column <= last; ++column) WriteText(Blank);
}

// Rows that the window does not have are skipped by the console's ignored moves, so the
// erase then works on whichever row the cursor was left on.
void EraseArea(int x1, int y1, int x2, int y2) {
  const int column = CursorColumn();
  const int row = CursorRow();
  MoveCursor(x1, y1);
  if (y1 == y2) {
    EraseSpan(x1, x2);
  } else {
    EraseSpan(x1, EraseRightColumn);
    for (int r = y1 + 1; r <= y2 - 1; ++r) {
      MoveCursor(1, r);
      EraseSpan(1, EraseRightColumn);
    }
    MoveCursor(1, y2);
    EraseSpan(1, x2);
  }
  MoveCursor(column, row);
}

void ClearDisplay() {
  for (int r = 1; r <= EraseBottomRow; ++r) {
    MoveCursor(1, r);
    ClearToLineEnd();
  }
  MoveCursor(1, 1);
}

void EraseDisplay(int mode) {
  const int column = CursorColumn();
  const int row = CursorRow();
  switch (mode) {
    case 0:
      // The end of the display is row 24. From a cursor below it only the rest of the
      // cursor's own row is cleared: row 24 lies above the cursor, not after it.
      EraseArea(column, row, EraseRightColumn, std::max(row, EraseBottomRow));
      break;
    case 1:
      EraseArea(1, 1, column, row);
      break;
    case 2:
      ClearDisplay();
      break;
    default:
      break;
  }
}

void EraseLine(int mode) {
  const int column = CursorColumn();
  const int row = CursorRow();
  switch (mode) {
    case 0:
      ClearToLineEnd();
      break;
    case 1:
      EraseArea(1, row, column, row);
      break;
    case 2:
      EraseArea(1, row, EraseRightColumn, row);
      break;
    default:
      break;
  }
}

uint8_t SwapHalves(uint8_t attribute) { return uint8_t((attribute << 4) | (attribute >> 4)); }

// Reverse video is kept as a flag and the colours are stored exchanged, so a colour given
// while it is on lands in the half that shows as that colour.
void ApplyRendition(int value) {
  uint8_t attribute = TextAttribute;
  if (ReverseOn) attribute = SwapHalves(attribute);
  const uint8_t foreground = attribute & 0x0F;
  const uint8_t background = attribute & 0xF0;
  if (value >= 30 && value <= 37) {
    attribute = uint8_t(background | PcColour[value - 30]);
  } else if (value >= 40 && value <= 47) {
    attribute = uint8_t(foreground | (PcColour[value - 40] << 4));
  } else if (value == 0) {
    attribute = PlainAttribute;
    ReverseOn = false;
    BoldOn = false;
  } else if (value == 1 || value == 4) {
    BoldOn = true;  // there is no underline in colour text mode: it shows bright instead
  } else if (value == 5) {
    attribute |= BlinkBit;
  } else if (value == 7) {
    ReverseOn = true;
  } else if (value == 8) {
    attribute = 0x00;
  } else if (value == 27) {
    ReverseOn = false;
  }
  // Swapped back, the blink bit would be the foreground's intensity; reversed text is steady.
  if (ReverseOn) attribute = uint8_t(SwapHalves(attribute) & ~BlinkBit);
  if (BoldOn) attribute |= IntensityBit;
  TextAttribute = attribute;
}

void ConvertParams(char final) {
  for (int i = 0; i < AnsiParamSlots; ++i) {
    ParamMissing[i] = ParamText[i].Empty();
    int value = 0;
    for (char digit : ParamText[i].View()) value = value * 10 + (digit - '0');
    ParamValue[i] = ParamMissing[i] ? 1 : value;
  }
  if (ParamMissing[0] && final == 'J') ParamValue[0] = 2;  // a bare ESC[J clears the display
  if (ParamValue[0] == 0 && final >= 'A' && final <= 'D') ParamValue[0] = 1;
}

void RunFinal(char final) {
  const int n = ParamValue[0];
  const int column = CursorColumn();
  const int row = CursorRow();
  switch (final) {
    case 'A': MoveClamped(column, row - n); break;
    case 'B': MoveClamped(column, row + n); break;
    case 'C': MoveClamped(column + n, row); break;
    case 'D': MoveClamped(column - n, row); break;
    case 'H':
    case 'f': MoveClamped(ParamValue[1], ParamValue[0]); break;
    case 'J': EraseDisplay(n); break;
    case 'K': EraseLine(ParamMissing[0] ? 0 : n); break;
    case 'h':
    case 'l':
    case 'n': break;  // modes and status reports mean nothing on this console
    case 'm':
      for (int j = 0; j < ParamCount; ++j) ApplyRendition(ParamValue[j]);
      break;
    case 's':
      SavedColumn = uint8_t(column);
      SavedRow = uint8_t(row);
      break;
    case 'u': MoveCursor(SavedColumn, SavedRow); break;
    default: WriteHeld(true); break;
  }
}

void TakeSeparator() {
  if (ParserState == AnsiParseState::GotSeparator || ++ParamCount > AnsiParamSlots) {
    WriteHeld(false);
    AnsiReset();
    return;
  }
  ParserState = AnsiParseState::GotSeparator;
}

void TakeParameterChar(char c) {
  if (c >= '0' && c <= '9') {
    ParamText[ParamCount - 1].Append(c);  // a full slot drops the digit
    ParserState = AnsiParseState::GotDigit;
  } else if (c == ';') {
    TakeSeparator();
  } else if (c != '=' && c != '?') {  // private-mode markers are skipped
    ConvertParams(c);
    RunFinal(c);
    AnsiReset();
  }
}

// The characters that text cannot simply pass on to the console, marked in a table of all 256
// codes: it is looked up for every character of a screen.
constexpr std::array<bool, 256> StartingCharacters = [] {
  std::array<bool, 256> table{};
  for (const char c : {Escape, FormFeed, Bell}) table[uint8_t(c)] = true;
  return table;
}();

bool StartsSomething(char c) { return StartingCharacters.data()[uint8_t(c)]; }

void TakeText(char c) {
  HeldChars.Truncate(0);  // a sequence's held characters begin after its ESC
  if (c == Escape) {
    ParserState = AnsiParseState::GotEscape;
  } else if (c == FormFeed) {
    RunHandler(FormFeedHandler);
  } else if (c == Bell) {
    RunHandler(BellHandler);
  } else {
    WriteText(c);
  }
}

}  // namespace

void AnsiInit() {
  AnsiReset();
  FormFeedHandler = ClearPage;
  BellHandler = SoundBell;
}

void AnsiReset() {
  ParserState = AnsiParseState::Idle;
  HeldChars.Truncate(0);
  ParamCount = 1;
  for (ShortString<AnsiParamDigits>& text : ParamText) text.Truncate(0);
  ParamMissing = {};
}

void AnsiWrite(std::string_view text) {
  text = text.substr(0, WriteCapacity);
  size_t at = 0;
  while (at < text.size()) {
    // Outside a sequence, a run of characters that start nothing goes to the console at
    // once, as the same characters one by one would: each would be held and dropped again.
    if (ParserState == AnsiParseState::Idle) {
      size_t end = at;
      while (end < text.size() && !StartsSomething(text[end])) ++end;
      if (end > at) {
        HeldChars.Truncate(0);
        WriteText(text.substr(at, end - at));
        at = end;
        continue;
      }
    } else if (ParserState != AnsiParseState::GotEscape) {
      // A parameter's digits, taken as one by one, without a call for each.
      ShortString<AnsiParamDigits>& slot = ParamText[ParamCount - 1];
      size_t end = at;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        HeldChars.Append(text[end]);
        slot.Append(text[end]);  // a full slot drops the digit
        ++end;
      }
      if (end > at) {
        ParserState = AnsiParseState::GotDigit;
        at = end;
        continue;
      }
    }
    AnsiWriteChar(text[at++]);
  }
}

void AnsiWriteChar(char c) {
  HeldChars.Append(c);  // an eleventh character is still parsed, only not held
  switch (ParserState) {
    case AnsiParseState::Idle:
      TakeText(c);
      break;
    case AnsiParseState::GotEscape:
      if (c == '[') {
        ParserState = AnsiParseState::GotBracket;
      } else {
        WriteHeld(false);
        AnsiReset();
      }
      break;
    default:
      TakeParameterChar(c);
      break;
  }
}
