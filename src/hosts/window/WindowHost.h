// The window host: the machine in a window of its own, with sound.
#pragma once

#include <functional>

#include "hosts/RunProgram.h"

struct WindowOptions {
  int Scale = 0;  // 0: the largest that fits the display
  bool Fullscreen = false;
};

// Runs the program in a window until it ends; gives how it ended (StatusOfRun makes the exit
// status of it), or a result not Started with the status of what stopped it from starting.
RunResult RunWindowHost(const WindowOptions& options, RunSettings settings, const std::function<void()>& entry);
