// The ANSI screen show: one screen of ZARPH.ADF drawn line by line through the ANSI
// interpreter at the user's display speed, then a pulsing prompt until a key.
#pragma once

#include <cstdint>
#include <string_view>

// Written on row 1 before the screen's lines, which therefore begin on row 2 unless they
// move the cursor or clear the display first.
constexpr std::string_view AnsiShowLoadingMessage = "Loading...";

void ShowAnsiScreen(uint8_t recordNumber);
