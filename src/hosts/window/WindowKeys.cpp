/*
 * Translates an SDL key press into the usage, letter and modifier flags that the PC keyboard
 * tables are looked up with. The usage is SDL's scan code unchanged, which holds only while the
 * two numberings agree, so a table of pairs is compared during the build. The letter comes from
 * the key code and the flags from a second table. The window host passes the result to
 * KeyPressToBios, and when that gives no key, keeps the usage's scan code for the text that
 * follows.
 */
#include "hosts/window/WindowKeys.h"

#include <SDL.h>

#include <iterator>
#include <utility>

#include "hosts/keys/PcKeys.h"

namespace {

// SDL's scan codes are the USB usages of the keyboard page, so they pass through unchanged;
// should a constant of the tables ever disagree with SDL's, this stops the build.
constexpr std::pair<SDL_Scancode, int> SameKeys[] = {
    {SDL_SCANCODE_A, Usb::A}, {SDL_SCANCODE_B, Usb::B}, {SDL_SCANCODE_C, Usb::C}, {SDL_SCANCODE_D, Usb::D},
    {SDL_SCANCODE_E, Usb::E}, {SDL_SCANCODE_F, Usb::F}, {SDL_SCANCODE_G, Usb::G}, {SDL_SCANCODE_H, Usb::H},
    {SDL_SCANCODE_I, Usb::I}, {SDL_SCANCODE_J, Usb::J}, {SDL_SCANCODE_K, Usb::K}, {SDL_SCANCODE_L, Usb::L},
    {SDL_SCANCODE_M, Usb::M}, {SDL_SCANCODE_N, Usb::N}, {SDL_SCANCODE_O, Usb::O}, {SDL_SCANCODE_P, Usb::P},
    {SDL_SCANCODE_Q, Usb::Q}, {SDL_SCANCODE_R, Usb::R}, {SDL_SCANCODE_S, Usb::S}, {SDL_SCANCODE_T, Usb::T},
    {SDL_SCANCODE_U, Usb::U}, {SDL_SCANCODE_V, Usb::V}, {SDL_SCANCODE_W, Usb::W}, {SDL_SCANCODE_X, Usb::X},
    {SDL_SCANCODE_Y, Usb::Y}, {SDL_SCANCODE_Z, Usb::Z}, {SDL_SCANCODE_1, Usb::Digit1}, {SDL_SCANCODE_2, Usb::Digit2},
    {SDL_SCANCODE_3, Usb::Digit3}, {SDL_SCANCODE_4, Usb::Digit4}, {SDL_SCANCODE_5, Usb::Digit5},
    {SDL_SCANCODE_6, Usb::Digit6}, {SDL_SCANCODE_7, Usb::Digit7}, {SDL_SCANCODE_8, Usb::Digit8},
    {SDL_SCANCODE_9, Usb::Digit9}, {SDL_SCANCODE_0, Usb::Digit0}, {SDL_SCANCODE_RETURN, Usb::Enter},
    {SDL_SCANCODE_ESCAPE, Usb::Escape}, {SDL_SCANCODE_BACKSPACE, Usb::Backspace}, {SDL_SCANCODE_TAB, Usb::Tab},
    {SDL_SCANCODE_SPACE, Usb::Space}, {SDL_SCANCODE_MINUS, Usb::Minus}, {SDL_SCANCODE_EQUALS, Usb::Equals},
    {SDL_SCANCODE_LEFTBRACKET, Usb::LeftBracket}, {SDL_SCANCODE_RIGHTBRACKET, Usb::RightBracket},
    {SDL_SCANCODE_BACKSLASH, Usb::Backslash}, {SDL_SCANCODE_NONUSHASH, Usb::NonUsHash},
    {SDL_SCANCODE_SEMICOLON, Usb::Semicolon}, {SDL_SCANCODE_APOSTROPHE, Usb::Apostrophe},
    {SDL_SCANCODE_GRAVE, Usb::Grave}, {SDL_SCANCODE_COMMA, Usb::Comma}, {SDL_SCANCODE_PERIOD, Usb::Period},
    {SDL_SCANCODE_SLASH, Usb::Slash}, {SDL_SCANCODE_F1, Usb::F1}, {SDL_SCANCODE_F2, Usb::F2},
    {SDL_SCANCODE_F3, Usb::F3}, {SDL_SCANCODE_F4, Usb::F4}, {SDL_SCANCODE_F5, Usb::F5}, {SDL_SCANCODE_F6, Usb::F6},
    {SDL_SCANCODE_F7, Usb::F7}, {SDL_SCANCODE_F8, Usb::F8}, {SDL_SCANCODE_F9, Usb::F9},
    {SDL_SCANCODE_F10, Usb::F10}, {SDL_SCANCODE_F11, Usb::F11}, {SDL_SCANCODE_F12, Usb::F12},
    {SDL_SCANCODE_INSERT, Usb::Insert}, {SDL_SCANCODE_HOME, Usb::Home}, {SDL_SCANCODE_PAGEUP, Usb::PageUp},
    {SDL_SCANCODE_DELETE, Usb::Delete}, {SDL_SCANCODE_END, Usb::End}, {SDL_SCANCODE_PAGEDOWN, Usb::PageDown},
    {SDL_SCANCODE_RIGHT, Usb::Right}, {SDL_SCANCODE_LEFT, Usb::Left}, {SDL_SCANCODE_DOWN, Usb::Down},
    {SDL_SCANCODE_UP, Usb::Up}, {SDL_SCANCODE_KP_DIVIDE, Usb::KeypadDivide},
    {SDL_SCANCODE_KP_MULTIPLY, Usb::KeypadMultiply}, {SDL_SCANCODE_KP_MINUS, Usb::KeypadMinus},
    {SDL_SCANCODE_KP_PLUS, Usb::KeypadPlus}, {SDL_SCANCODE_KP_ENTER, Usb::KeypadEnter},
    {SDL_SCANCODE_KP_1, Usb::Keypad1}, {SDL_SCANCODE_KP_2, Usb::Keypad2}, {SDL_SCANCODE_KP_3, Usb::Keypad3},
    {SDL_SCANCODE_KP_4, Usb::Keypad4}, {SDL_SCANCODE_KP_5, Usb::Keypad5}, {SDL_SCANCODE_KP_6, Usb::Keypad6},
    {SDL_SCANCODE_KP_7, Usb::Keypad7}, {SDL_SCANCODE_KP_8, Usb::Keypad8}, {SDL_SCANCODE_KP_9, Usb::Keypad9},
    {SDL_SCANCODE_KP_0, Usb::Keypad0}, {SDL_SCANCODE_KP_PERIOD, Usb::KeypadPeriod},
    {SDL_SCANCODE_NONUSBACKSLASH, Usb::NonUsBackslash}, {SDL_SCANCODE_LCTRL, Usb::LeftCtrl},
    {SDL_SCANCODE_LSHIFT, Usb::LeftShift}, {SDL_SCANCODE_LALT, Usb::LeftAlt}, {SDL_SCANCODE_RCTRL, Usb::RightCtrl},
    {SDL_SCANCODE_RSHIFT, Usb::RightShift}, {SDL_SCANCODE_RALT, Usb::RightAlt},
};

// The index of the first pair that differs, -1 when none (the compiler shows the index when
// the assertion fails).
constexpr int FirstDifferentKey() {
  // The bound follows the table, so a pair added there is checked without a change here.
  for (int i = 0; i < int(std::size(SameKeys)); ++i) {
    // The index counts from 0 in table order: a result of 0 points at A, 26 at Digit1, the first
    // entry after the letters.
    if (SameKeys[i].first != SameKeys[i].second) return i;
  }
  // No index is negative, so -1 cannot be mistaken for a mismatch in the first pair.
  return -1;
}
// KeyPressFromSdl copies the scan code without a lookup and relies on this check.
static_assert(FirstDifferentKey() == -1, "a Usb:: constant differs from SDL's scan code of that key");

// SDL's modifier bits and the flags they become. Ctrl and Shift are either key; the Alts stay
// apart.
constexpr std::pair<int, unsigned> Modifiers[] = {
    {KMOD_SHIFT, KeyModifier::Shift}, {KMOD_CTRL, KeyModifier::Ctrl}, {KMOD_LALT, KeyModifier::LeftAlt},
    {KMOD_RALT, KeyModifier::RightAlt}, {KMOD_NUM, KeyModifier::NumLock},
};

}  // namespace

// Keeps no state between calls, and a field that nothing below sets stays 0.
PcKeyPress KeyPressFromSdl(int sdlScancode, int sdlKeycode, int sdlModifiers) {
  PcKeyPress press;
  press.Usage = sdlScancode;
  // The letter follows the layout while the usage follows the key's position: on a French layout
  // the key at the US Q gives Usb::Q with the letter 'a'. SDLK_a to SDLK_z are consecutive, so
  // SDLK_c is 2 past SDLK_a and gives 'c'. Shift does not change the key code, so the letter stays
  // lower case and Shift shows only in the flags.
  if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z) press.Letter = char('a' + (sdlKeycode - SDLK_a));
  for (const auto& [sdl, flag] : Modifiers) {
    // KMOD_SHIFT and KMOD_CTRL each hold a left and a right bit, so a non-zero overlap is enough;
    // a test for equality would ask for both keys at once. Left Shift with right Alt gives Shift |
    // RightAlt. State bits without a row in the table, such as Caps Lock, are dropped.
    if (sdlModifiers & sdl) press.Modifiers |= flag;
  }
  return press;
}
