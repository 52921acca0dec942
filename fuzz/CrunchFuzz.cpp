// Any bytes as a crunched screen stream, decoded into a text screen buffer of its own.
#include <array>
#include <cstdint>

#include "screens/Screens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::array<uint8_t, TextScreenBytes> screen{};
  DecodeCrunchedScreen(data, size, screen.data());
  return 0;
}
