// Fades of the whole text screen to black and back. A colour text mode takes all sixteen of
// its colours from DAC entries 0 to 63, so scaling those entries fades everything shown.
#pragma once

#include <array>
#include <cstdint>

constexpr int TextFadeEntries = 64;
constexpr int TextFadeLevels = 64;  // 63 is the saved colour, 0 black
constexpr uint16_t TextFadeStepDelayMs = 20;

extern std::array<std::array<uint8_t, 3>, TextFadeEntries> SavedTextColours;

void ReadDacEntry(uint8_t entry, uint8_t& red, uint8_t& green, uint8_t& blue);
void WriteDacEntry(uint8_t entry, uint8_t red, uint8_t green, uint8_t blue);
void SetTextLevel(uint8_t level);
void FadeTextOut();
void FadeTextIn();
