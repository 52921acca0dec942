// The ANSI screen show: one screen of ZARPH.ADF drawn line by line through the ANSI
// interpreter at the user's display speed, then a pulsing prompt until a key.
#pragma once

#include <cstdint>

void ShowAnsiScreen(uint8_t recordNumber);
