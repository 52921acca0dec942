// Feeds arbitrary bytes through the ANSI interpreter as the ANSI screen show would: lines of
// at most 255 characters with line ends between some of them. Any crash, hang or access out
// of bounds is a fault; what ends up on the screen is not judged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ansi/Ansi.h"
#include "support/ScratchMachine.h"

namespace AnsiFuzz {

constexpr size_t LineCapacity = 255;

// Every input starts from the state the program is in after start-up, on a blank screen: the
// machine's reset has put the interpreter's state back at its start.
inline void ResetForInput() {
  ConsoleInit();
  ClearWindow();
  AnsiInit();
}

inline void RunInput(const uint8_t* data, size_t size) {
  ScratchMachine::Get().Reset();  // its host's time limits lie far beyond any campaign's
  ResetForInput();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first byte, when there is one, picks the line lengths, so that sequences are also
  // split at places other than every 255th byte.
  const size_t lineLength = size == 0 ? LineCapacity : 1 + uint8_t(bytes[0]) % LineCapacity;
  size_t lines = 0;
  for (size_t at = 0; at < size; at += lineLength) {
    AnsiWrite(bytes.substr(at, lineLength));
    if (++lines % 3 == 0) WriteLineEnd();
  }
}

}  // namespace AnsiFuzz
