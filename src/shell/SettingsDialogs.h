// The Config menu's three entries: mute or restore the music, and the two value dialogs.
#pragma once

#include <cstdint>
#include <string_view>

void ToggleSound();
void EditDisplaySpeed();
void EditArticleTextColor();

// The number a dialog's text stands for, rounded to a whole number; 0 for any text it does
// not take.
int16_t ParseNumber(std::string_view text);
