// Any bytes as the intro's two files, read as the intro reads them: the palette file with any
// entry count, then the picture. The loaders must return a status or end the program with a
// runtime error, never touch memory outside the machine's. The input holds the palette file's
// length and the entry count (16-bit little-endian each; zero where the input is too short),
// the palette file, then the picture file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "support/ScratchMachine.h"
#include "vga/PictureLoader.h"

namespace PictureFuzz {

constexpr size_t HeaderBytes = 4;
constexpr uint8_t PicturePages = 2;  // the shown page and one behind it, as the loader draws

inline uint16_t WordAt(const uint8_t* data, size_t size, size_t at) {
  return at + 1 < size ? uint16_t(data[at] | data[at + 1] << 8) : 0;
}

// Mode 13h as the intro enters it, the state every input starts from.
inline void EnterPictureMode() { EnterGraphicsMode(PicturePages); }

inline void RunInput(const uint8_t* data, size_t size) {
  ScratchMachine& machine = ScratchMachine::Get();
  machine.ResetPrepared(EnterPictureMode);
  const size_t filesAt = std::min(size, HeaderBytes);
  const size_t paletteLength = std::min<size_t>(WordAt(data, size, 0), size - filesAt);
  const uint16_t entries = WordAt(data, size, 2);
  machine.PutFile("ZARPH.002", data + filesAt, paletteLength);
  machine.PutFile("ZARPH.001", data + filesAt + paletteLength, size - filesAt - paletteLength);
  Palette palette{};
  LoadPaletteFile("ZARPH.002", palette, entries);
  try {
    LoadPicture("ZARPH.001");
  } catch (const ProgramExit&) {
  }
}

}  // namespace PictureFuzz
