// The one-line input field of the settings dialogs, and the shape of the text cursor: hidden,
// low for overwrite mode, tall for insert mode.
#pragma once

#include <cstdint>

#include "pc/ShortString.h"

// True while typed characters are inserted rather than written over; starts true, the Ins key
// toggles it, and it carries over from one edit to the next for the whole run.
extern bool InsertMode;
// True when the machine started in the 80x25 monochrome mode, whose character cell is 14
// scan lines high instead of 8; set by LineEditInit.
extern bool MonoAdapter;

// Both at the values the program starts with; every power-on of the machine calls it.
void ResetLineEditState();

// Asks the BIOS equipment list which adapter the machine started on. Called once at start-up.
void LineEditInit();

void HideCursor();
void NormalCursor();  // overwrite mode
void TallCursor();    // insert mode

// Waits for a key: one character for an ordinary key, two (0 and the scan code) for an
// extended key.
ShortString<2> ReadKeyString();

// Edits `fieldText` in a field of `fieldWidth` columns that starts at window column
// `fieldColumn` (drawn at 48 when it is larger) on row `fieldRow`, in the TextAttribute in
// force at the call, until a key other than an editing key is pressed. Hands back the text
// without trailing blanks, the cursor's last column in `fieldCursor` (its value on entry is
// not used) and the key that ended the edit in `lastKey`. A text longer than the field keeps
// its length and is drawn whole. Widths outside 1 to 79 are taken as the nearer of the two.
void EditField(ShortString<255>& fieldText, uint8_t& fieldCursor, uint8_t fieldColumn,
               uint8_t fieldRow, uint8_t fieldWidth, ShortString<2>& lastKey);
