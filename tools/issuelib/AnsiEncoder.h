// A drawn text screen as the lines of a screen record whose show draws it again.
#pragma once

#include <string>
#include <vector>

#include "pc/Platform.h"

// Lines of at most 80 bytes that, drawn by the ANSI show (each followed by its line end),
// leave `screen` on the text screen cell for cell, with nothing scrolled. They clear the
// display first, then draw only the cells the clear leaves otherwise, row by row: colours
// change only where the screen's change, and blanks in light grey on black are stepped over.
// A row starts a line; one that needs more goes on in the next. Row 25's last cell is only
// ever a blank (a character written there would scroll the screen), drawn by an erase.
std::vector<std::string> EncodeScreen(const TextScreen& screen);
