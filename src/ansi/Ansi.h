// The ANSI interpreter: text output that acts on the escape sequences ANSI art screens use
// (cursor moves and positions, erases, the saved cursor, colours), on form feed and on bell.
// It keeps no screen of its own: every effect goes through the console, and a colour set by
// a sequence stays in TextAttribute for whatever is written after it.
//
// The state below is the interpreter's one instance for the whole run. A sequence may be
// split across two calls of AnsiWrite; a line end written to the console between them does
// not disturb it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/ShortString.h"

enum class AnsiParseState : uint8_t { Idle, GotEscape, GotBracket, GotSeparator, GotDigit };

constexpr int AnsiHeldLimit = 10;   // characters kept after the ESC for writing out again
constexpr int AnsiParamSlots = 5;   // a sixth parameter ends the sequence as text
constexpr int AnsiParamDigits = 5;  // later digits of a parameter are dropped

// The erases treat column 80 as a row's last and reach down to row 24 whatever the window,
// so row 25 of the screen keeps what it shows through every erase of the display.
constexpr int EraseRightColumn = 80;
constexpr int EraseBottomRow = 24;

using AnsiHandler = void (*)();

extern AnsiParseState ParserState;
extern ShortString<AnsiHeldLimit> HeldChars;  // since the sequence's ESC, the ESC not included
extern int ParamCount;                        // slots opened so far, 1 to 5
// Parameter slot i (counted from 1) is element i - 1.
extern std::array<ShortString<AnsiParamDigits>, AnsiParamSlots> ParamText;
extern std::array<int, AnsiParamSlots> ParamValue;  // set when the final character arrives
extern std::array<bool, AnsiParamSlots> ParamMissing;

// Rendition flags and the saved cursor last for the run: no reset of the parser clears them.
extern bool ReverseOn;
extern bool BoldOn;
extern uint8_t SavedColumn;
extern uint8_t SavedRow;

// The characters besides ESC that the interpreter acts on itself, wherever they stand: a form
// feed and a bell.
constexpr char AnsiFormFeedCharacter = 12;
constexpr char AnsiBellCharacter = 7;

// Run for a form feed and a bell in the text. The defaults clear rows 1 to 23 (leaving the
// window there) and sound 220 Hz for 200 ms.
extern AnsiHandler FormFeedHandler;
extern AnsiHandler BellHandler;

// All of the above at the values the program starts with; every power-on of the machine
// calls it.
void ResetAnsiState();

// Resets the parser and installs the default handlers; once, before any text comes through.
void AnsiInit();
// Forgets the sequence in progress; leaves the rendition flags, the saved cursor and the
// console alone.
void AnsiReset();
// Feeds the characters of `text` in order; like the program's strings it holds at most 255,
// and a longer text is cut to its first 255 characters.
void AnsiWrite(std::string_view text);
void AnsiWriteChar(char c);
