// The Config menu's three entries: mute or restore the music, and the two value dialogs.
#pragma once

#include <cstdint>
#include <string_view>

// The fields' cursor and last key at the values the program starts with (the shell's
// power-on reset calls it).
void ResetDialogFields();

void ToggleSound();
void EditDisplaySpeed();
void EditArticleTextColor();

// The number a dialog's text stands for, rounded to a whole number; 0 for any text it does
// not take.
int16_t ParseNumber(std::string_view text);
