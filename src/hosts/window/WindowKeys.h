// The window's keyboard as the BIOS reports it: each key press becomes the (character, scan
// code) pair that int 16h gives a program, as on a US keyboard of the time. Keys that type a
// character come through the system's text input, so that the user's layout, dead keys and
// compose sequences give the character they show; the rest come from the key itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "texttables/UsKeyboard.h"

// A key press, given as SDL's scan code, key code and modifier state (plain integers, so that
// SDL's header stays out of this one): the pair for a key that types no character of its own
// (Enter, Esc, the arrows, the function keys, Ctrl or the left Alt with a letter, ...), else
// nothing.
std::optional<BiosKey> KeyPressToBios(int sdlScancode, int sdlKeycode, int sdlModifiers);

// The XT scan code of the key at SDL scan code `sdlScancode`, 0 when the PC had no such key.
uint8_t XtScanCode(int sdlScancode);

// Typed text (UTF-8) as BIOS keys: each character in code page 437, the first with
// `scanCode` (the key that typed it), the rest with none; characters the code page lacks are
// dropped.
std::vector<BiosKey> TextToBios(std::string_view utf8, uint8_t scanCode);
