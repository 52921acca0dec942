// The window's key presses in the terms of the PC keyboard's tables (hosts/keys/PcKeys.h):
// SDL's scan code is the key's USB usage already, its key code gives the letter of the
// user's layout, and its modifier state becomes the tables' flags.
#pragma once

// A key press as hosts/keys/PcKeys.h takes it.
struct PcKeyPress {
  int Usage = 0;           // the key's USB usage (keyboard page)
  char Letter = 0;         // 'a'..'z' when the layout puts a letter on the key, else 0
  unsigned Modifiers = 0;  // KeyModifier flags
};

// SDL's scan code, key code and modifier state (plain integers, so that SDL's header stays out
// of this one) as a key press of the tables.
PcKeyPress KeyPressFromSdl(int sdlScancode, int sdlKeycode, int sdlModifiers);
