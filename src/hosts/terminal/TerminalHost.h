// The terminal host: the machine drawn in the terminal the program runs in.
#pragma once

#include <functional>

#include "hosts/RunProgram.h"

// Runs the program in the terminal until it ends; gives its exit code. The terminal is
// restored on every way out.
int RunTerminalHost(RunSettings settings, const std::function<void()>& entry);
