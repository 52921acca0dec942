// Writing to the terminal and asking its size.
#pragma once

#include <string_view>

// Writes all of `bytes`, normally in one write(); false when the terminal is gone.
bool WriteAll(int fd, std::string_view bytes);

struct TerminalSize {
  int Columns = 0, Rows = 0;
};
// The size of the terminal on `fd`; the PC's 80 × 25 when it does not say.
TerminalSize QueryTerminalSize(int fd);
