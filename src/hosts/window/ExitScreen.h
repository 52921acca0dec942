// The text screen the program leaves behind, as text for the terminal the reader was started
// from: a DOS program's last screen stays on the console when it ends, and the window that
// showed it is gone.
#pragma once

#include <string>

#include "display/Display.h"

// The rows down to the last one that shows anything, each cell's character as UTF-8 in its
// colours (24-bit escape codes, the DAC's colours through the attribute palette), with the
// colours reset at the end of every row. Blinking characters are shown steady. Empty in
// graphics mode and for an empty screen.
std::string TextScreenForTerminal(const DisplayState& state);
