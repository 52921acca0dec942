// Any bytes as the intro picture file: the loader must return a status or end the program
// with a runtime error, never touch memory outside the machine's.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "support/ScratchMachine.h"
#include "vga/PictureLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScratchMachine& machine = ScratchMachine::Get();
  machine.Reset();
  machine.PutFile("ZARPH.001", data, size);
  EnterGraphicsMode(2);
  try {
    LoadPicture("ZARPH.001");
  } catch (const ProgramExit&) {
  }
  LeaveGraphicsMode();
  return 0;
}
