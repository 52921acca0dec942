// The DAC's six-bit levels as the eight-bit components of a picture, and back: the one
// widening that the renderer, the terminal's colours and the issue tools' PNG and PCX
// palettes all use, so that a colour is the same number wherever it is shown or saved.
#pragma once

#include <cstdint>

constexpr uint8_t MaxDacLevel = 63;       // six bits reach the DAC
constexpr uint8_t MaxEightBitLevel = 255;

// The DAC drives a linear voltage where 63 is full scale, so v × 255 / 63 keeps every level in
// proportion, and the EGA levels 21 and 42 come out as the familiar 55h and AAh of the 16
// colours. Copying the top two bits into the bottom two gives the same there but one level
// brighter on 30 of the others.
constexpr uint8_t DacLevelTo8Bits(uint8_t level) {
  return uint8_t((level & MaxDacLevel) * MaxEightBitLevel / MaxDacLevel);
}

// The DAC level nearest to an eight-bit component: rounding v × 63 / 255 undoes the widening's
// rounding down (less than a quarter of a level), so every widened level comes back as itself.
constexpr uint8_t EightBitsToDacLevel(uint8_t value) {
  return uint8_t((value * MaxDacLevel + MaxEightBitLevel / 2) / MaxEightBitLevel);
}
