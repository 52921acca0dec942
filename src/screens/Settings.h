// The user's settings: kept in memory for one run, changed only by the Config dialogs.
#pragma once

#include <cstdint>

#include "screens/Colours.h"

struct SettingsRecord {
  uint8_t DisplaySpeed = 10;             // milliseconds of pause after each line of an ANSI screen
  uint8_t ArticleTextColor = LightGrey;  // foreground colour of article text; 16 and up blink
  uint8_t SoundOn = 1;                   // 0 while the music is muted
};

extern SettingsRecord Settings;

// The settings at their start values; every power-on of the machine calls it.
void ResetSettings();
