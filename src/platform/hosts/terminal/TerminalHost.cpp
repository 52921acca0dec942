/*
 * Runs nothing: prints a notice and returns 2, the entry uncalled.
 */
#include "platform/hosts/terminal/TerminalHost.h"

#include <cstdio>

int RunTerminalHost(RunSettings, const std::function<void()>&) {
  std::fprintf(stderr, "zarph: the terminal host is not built yet; use --headless\n");
  return 2;
}
