// Any bytes as the palette file, with any entry count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/ScratchMachine.h"

namespace PaletteFuzz {

inline void RunInput(const uint8_t* data, size_t size) {
  ScratchMachine& machine = ScratchMachine::Get();
  machine.Reset();
  const uint16_t count = size >= 2 ? uint16_t(data[0] | data[1] << 8) : 256;
  machine.PutFile("ZARPH.002", data, size);
  Palette palette{};
  LoadPaletteFile("ZARPH.002", palette, count);
}

}  // namespace PaletteFuzz
