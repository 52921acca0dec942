// Any bytes as the intro picture file: the loader must return a status or end the program
// with a runtime error, never touch memory outside the machine's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/ScratchMachine.h"
#include "vga/PictureLoader.h"

namespace PictureFuzz {

inline void RunInput(const uint8_t* data, size_t size) {
  ScratchMachine& machine = ScratchMachine::Get();
  machine.Reset();
  machine.PutFile("ZARPH.001", data, size);
  EnterGraphicsMode(2);
  try {
    LoadPicture("ZARPH.001");
  } catch (const ProgramExit&) {
  }
  LeaveGraphicsMode();
}

}  // namespace PictureFuzz
