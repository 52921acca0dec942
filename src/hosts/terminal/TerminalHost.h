// The terminal host: the machine drawn in the terminal the program runs in.
#pragma once

#include <functional>

#include "hosts/RunProgram.h"

// Runs the program in the terminal until it ends; gives how it ended (StatusOfRun makes the
// exit status of it), or a result not Started with the status of what stopped it from
// starting. The terminal is restored on every way out.
RunResult RunTerminalHost(RunSettings settings, const std::function<void()>& entry);
