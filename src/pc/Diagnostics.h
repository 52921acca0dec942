// What outside libraries say about themselves while the program runs: the sound system's
// complaints about a card that is not there, the display's about a missing runtime folder.
// None of it may land on the program's screen, so it is caught here, from whatever thread it
// comes, written to the trace ("diagnostic TEXT") and shown on standard error after the run
// only when the user asks for it (--verbose).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Keeps `text`, one entry per line; control characters and bytes beyond ASCII are shown as
// \xNN, so no line can move the terminal's cursor or change its state. Any thread.
void ReportDiagnostic(std::string_view text);

// Everything kept so far in this process, oldest first.
std::vector<std::string> KeptDiagnostics();

// The entries not yet given to the trace, which then counts them as given. Any thread.
std::vector<std::string> TakeUntracedDiagnostics();
