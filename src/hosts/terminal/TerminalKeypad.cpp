// Kept apart from the key reader: the terminal description's headers define a macro for
// every capability name and curses call, which would stand for words of the reader's own
// code (and of the standard library's, so they come last).
#include "hosts/terminal/TerminalKeys.h"

#include <curses.h>
#include <term.h>

std::string KeypadOffSequence(int fd) {
  int error = 0;
  if (setupterm(nullptr, fd, &error) != OK) return {};
  const char* const sequence = tigetstr("rmkx");
  // Absent, or not a string capability in this description.
  const bool found = sequence != nullptr && sequence != reinterpret_cast<const char*>(-1);
  std::string bytes = found ? sequence : "";
  del_curterm(cur_term);
  return bytes;
}
