/*
 * Prints a notice and returns 2 without calling the entry.
 */
#include "platform/hosts/window/WindowHost.h"

#include <cstdio>

int RunWindowHost(const WindowOptions&, RunSettings, const std::function<void()>&) {
  std::fprintf(stderr, "zarph: the window host is not built yet; use --headless\n");
  return 2;
}
