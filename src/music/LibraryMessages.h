// The sound and display libraries print their complaints on standard error, which is the
// terminal the program draws on (the terminal host) or the one the window was started from.
// From here on what alsa-lib and SDL log is caught as diagnostics (pc/Diagnostics.h) instead.
#pragma once

// Safe to call more than once; every host that uses SDL calls it before SDL starts.
void CatchLibraryMessages();
