// The PC keyboard's codes as the BIOS keyboard service (int 16h) gives them to a program: each
// key press is a character and a scan code. A key that types a character gives both (Enter:
// 0Dh and 1Ch); an extended key (the arrows, the editing keys, the function keys) gives the
// character 0 and a code of its own, which a program reads with a second call. The codes are
// the AT BIOS's with the US keyboard, so they are the same whichever host takes the keys, and
// the one table here is what the key scripts, the hosts and the program all spell them with.
#pragma once

#include <cstdint>

// Scan codes. For the keys of the original PC keyboard they are the key's make code (set 1);
// the Ctrl and Shift combinations the BIOS tells apart and F11/F12 have codes of the BIOS's own.
namespace PcKey {
constexpr uint8_t Escape = 0x01;
constexpr uint8_t Backspace = 0x0E;
constexpr uint8_t Tab = 0x0F;
constexpr uint8_t Enter = 0x1C;  // the keypad's Enter gives it too
constexpr uint8_t Space = 0x39;
// F1-F10 are one run of codes, in order.
constexpr uint8_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F;
constexpr uint8_t F6 = 0x40, F7 = 0x41, F8 = 0x42, F9 = 0x43, F10 = 0x44;
// The cursor and editing keys: the keys of the numeric keypad, whose digits they share with
// Num Lock on; the separate keys of later keyboards give the same codes.
constexpr uint8_t Home = 0x47, Up = 0x48, PageUp = 0x49;
constexpr uint8_t Left = 0x4B, Right = 0x4D;
constexpr uint8_t End = 0x4F, Down = 0x50, PageDown = 0x51;
constexpr uint8_t Insert = 0x52, Delete = 0x53;
// Shift, Ctrl and Alt with F1-F10 give runs of their own, from these.
constexpr uint8_t ShiftF1 = 0x54, CtrlF1 = 0x5E, AltF1 = 0x68;
// Ctrl with the cursor keys.
constexpr uint8_t CtrlLeft = 0x73, CtrlRight = 0x74, CtrlEnd = 0x75, CtrlPageDown = 0x76;
constexpr uint8_t CtrlHome = 0x77, CtrlPageUp = 0x84;
// F11 and F12 came with the enhanced keyboard, after every code above was taken.
constexpr uint8_t F11 = 0x85, F12 = 0x86, ShiftF11 = 0x87, ShiftF12 = 0x88, CtrlF11 = 0x89, CtrlF12 = 0x8A;
}  // namespace PcKey

// The characters that keys which are not printable give with their scan code.
namespace PcKeyChar {
constexpr uint8_t Extended = 0x00;  // an extended key: the scan code says which
constexpr uint8_t Backspace = 0x08;
constexpr uint8_t Tab = 0x09;
constexpr uint8_t CtrlEnter = 0x0A;  // line feed, where Enter alone is carriage return
constexpr uint8_t Enter = 0x0D;
constexpr uint8_t Escape = 0x1B;
constexpr uint8_t CtrlBackspace = 0x7F;
}  // namespace PcKeyChar
