// Any bytes as a crunched screen stream, decoded into a text screen buffer of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "screens/Screens.h"

namespace CrunchFuzz {

inline void RunInput(const uint8_t* data, size_t size) {
  std::array<uint8_t, TextScreenBytes> screen{};
  DecodeCrunchedScreen(data, size, screen.data());
}

}  // namespace CrunchFuzz
