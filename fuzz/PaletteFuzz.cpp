// Any bytes as the palette file, with any entry count.
#include "support/ScratchMachine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScratchMachine& machine = ScratchMachine::Get();
  machine.Reset();
  const uint16_t count = size >= 2 ? uint16_t(data[0] | data[1] << 8) : 256;
  machine.PutFile("ZARPH.002", data, size);
  Palette palette{};
  LoadPaletteFile("ZARPH.002", palette, count);
  return 0;
}
