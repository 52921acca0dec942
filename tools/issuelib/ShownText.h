// The names and texts from outside that the issue tool's messages show (file names, what
// stands in OUTDIR, a catalogue's fields, an issue's titles), made safe to print on a
// terminal: no byte of them can move the cursor, clear the screen, retitle the window, reach
// the clipboard or end a line.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// `text` with every control character (C0, DEL and C1) and every byte that is not part of
// valid UTF-8 written as a visible escape: \t, \n and \r, \xHH for other C0 bytes, DEL and a
// byte of invalid UTF-8, \u0080 to \u009f for C1. A backslash is doubled, so that an escape
// is never mistaken for the same characters in a name. Valid UTF-8 is shown as it is.
std::string ShownText(std::string_view text);

// The length of the valid UTF-8 sequence at `at`, or 0 where the byte there starts none: a
// stray follower, an overlong form, a surrogate, a code point above U+10FFFF, or a sequence
// cut short.
size_t Utf8SequenceLength(std::string_view text, size_t at);

// Writes `prefix` (the tool's own words), `text` as ShownText shows it, and a line end.
void PrintMessage(std::FILE* stream, std::string_view prefix, std::string_view text);
