// The window host: the machine in a window of its own, with sound.
#pragma once

#include <functional>

#include "hosts/RunProgram.h"

struct WindowOptions {
  int Scale = 0;  // 0: the largest that fits the display
  bool Fullscreen = false;
};

// Runs the program in a window until it ends; gives its exit code.
int RunWindowHost(const WindowOptions& options, RunSettings settings, const std::function<void()>& entry);
