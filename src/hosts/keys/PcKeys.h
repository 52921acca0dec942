// A host's keyboard as the BIOS reports it: each key press becomes the (character, scan code)
// pair that int 16h gives a program, as on a US keyboard of the time. Keys that type a
// character come through the host's text input, so that the user's layout, dead keys and
// compose sequences give the character they show; the rest come from the key itself.
//
// Keys are named by their USB HID usage on the keyboard page (7): the position of the key,
// whatever the layout prints on it. SDL's scan codes and a browser's KeyboardEvent.code both
// name keys so, which lets every host share these tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "texttables/UsKeyboard.h"

// The usages of the keyboard page (7) that the tables use, with their values in the USB HID
// Usage Tables.
namespace Usb {
constexpr int A = 0x04, B = 0x05, C = 0x06, D = 0x07, E = 0x08, F = 0x09, G = 0x0A, H = 0x0B;
constexpr int I = 0x0C, J = 0x0D, K = 0x0E, L = 0x0F, M = 0x10, N = 0x11, O = 0x12, P = 0x13;
constexpr int Q = 0x14, R = 0x15, S = 0x16, T = 0x17, U = 0x18, V = 0x19, W = 0x1A, X = 0x1B;
constexpr int Y = 0x1C, Z = 0x1D;
constexpr int Digit1 = 0x1E, Digit2 = 0x1F, Digit3 = 0x20, Digit4 = 0x21, Digit5 = 0x22;
constexpr int Digit6 = 0x23, Digit7 = 0x24, Digit8 = 0x25, Digit9 = 0x26, Digit0 = 0x27;
constexpr int Enter = 0x28, Escape = 0x29, Backspace = 0x2A, Tab = 0x2B, Space = 0x2C;
constexpr int Minus = 0x2D, Equals = 0x2E, LeftBracket = 0x2F, RightBracket = 0x30;
constexpr int Backslash = 0x31;
constexpr int NonUsHash = 0x32;  // the key left of Enter on ISO keyboards, where the US one has "\"
constexpr int Semicolon = 0x33, Apostrophe = 0x34, Grave = 0x35, Comma = 0x36, Period = 0x37;
constexpr int Slash = 0x38;
constexpr int F1 = 0x3A, F2 = 0x3B, F3 = 0x3C, F4 = 0x3D, F5 = 0x3E, F6 = 0x3F, F7 = 0x40;
constexpr int F8 = 0x41, F9 = 0x42, F10 = 0x43, F11 = 0x44, F12 = 0x45;
constexpr int Insert = 0x49, Home = 0x4A, PageUp = 0x4B, Delete = 0x4C, End = 0x4D;
constexpr int PageDown = 0x4E, Right = 0x4F, Left = 0x50, Down = 0x51, Up = 0x52;
constexpr int KeypadDivide = 0x54, KeypadMultiply = 0x55, KeypadMinus = 0x56, KeypadPlus = 0x57;
constexpr int KeypadEnter = 0x58;
constexpr int Keypad1 = 0x59, Keypad2 = 0x5A, Keypad3 = 0x5B, Keypad4 = 0x5C, Keypad5 = 0x5D;
constexpr int Keypad6 = 0x5E, Keypad7 = 0x5F, Keypad8 = 0x60, Keypad9 = 0x61, Keypad0 = 0x62;
constexpr int KeypadPeriod = 0x63;
constexpr int NonUsBackslash = 0x64;  // the key right of the left Shift on ISO keyboards
// The modifier keys: pressed alone they give nothing, held they are the modifiers below.
constexpr int LeftCtrl = 0xE0, LeftShift = 0xE1, LeftAlt = 0xE2;
constexpr int RightCtrl = 0xE4, RightShift = 0xE5, RightAlt = 0xE6;
}  // namespace Usb

// The modifier state of a key press as bit flags. Ctrl and Shift are either key; the two
// Alts stay apart, because the right one is AltGr on many layouts and types characters.
namespace KeyModifier {
constexpr unsigned Shift = 1, Ctrl = 2, LeftAlt = 4, RightAlt = 8, NumLock = 16;
}

// A key press, given as the key's USB usage, the letter 'a'..'z' the user's layout puts on
// the key (0 when none) and the modifiers held: the pair for a key that types no character of
// its own (Enter, Esc, the arrows, the function keys, Ctrl or the left Alt with a letter, ...),
// else nothing.
std::optional<BiosKey> KeyPressToBios(int usbUsage, char letter, unsigned modifiers);

// The XT scan code of the key at USB usage `usbUsage`, 0 when the PC had no such key.
uint8_t XtScanCode(int usbUsage);

// Typed text (UTF-8) as BIOS keys: each character in code page 437, the first with
// `scanCode` (the key that typed it), the rest with none; characters the code page lacks are
// dropped.
std::vector<BiosKey> TextToBios(std::string_view utf8, uint8_t scanCode);
