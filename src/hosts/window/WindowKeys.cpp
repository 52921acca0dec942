#include "hosts/window/WindowKeys.h"

#include <SDL.h>

#include <array>

#include "texttables/Cp437.h"

namespace {

constexpr uint8_t ExtendedKey = 0;  // the character of a key that types none
constexpr char32_t NoCharacter = 0xFFFFFFFF;

// Set 1 (XT) make codes of the keys of the PC keyboard, by the USB usage SDL names them by.
struct XtKey {
  SDL_Scancode Key;
  uint8_t Code;
};

constexpr XtKey XtKeys[] = {
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F}, {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_KP_DIVIDE, 0x35}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_ENTER, 0x1C}, {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
};

// What the BIOS gives for a key that types no character, plain and with Ctrl or Shift held
// (0 where the BIOS gives nothing for that combination and the plain key is taken instead).
struct SpecialKey {
  SDL_Scancode Key;
  BiosKey Plain;
  BiosKey WithCtrl;
  BiosKey WithShift;
};

constexpr SpecialKey SpecialKeys[] = {
    {SDL_SCANCODE_RETURN, {0x0D, 0x1C}, {0x0A, 0x1C}, {}},
    {SDL_SCANCODE_KP_ENTER, {0x0D, 0x1C}, {0x0A, 0x1C}, {}},
    {SDL_SCANCODE_ESCAPE, {0x1B, 0x01}, {}, {}},
    {SDL_SCANCODE_BACKSPACE, {0x08, 0x0E}, {0x7F, 0x0E}, {}},
    {SDL_SCANCODE_TAB, {0x09, 0x0F}, {}, {ExtendedKey, 0x0F}},
    {SDL_SCANCODE_UP, {ExtendedKey, 0x48}, {}, {}},
    {SDL_SCANCODE_DOWN, {ExtendedKey, 0x50}, {}, {}},
    {SDL_SCANCODE_LEFT, {ExtendedKey, 0x4B}, {ExtendedKey, 0x73}, {}},
    {SDL_SCANCODE_RIGHT, {ExtendedKey, 0x4D}, {ExtendedKey, 0x74}, {}},
    {SDL_SCANCODE_HOME, {ExtendedKey, 0x47}, {ExtendedKey, 0x77}, {}},
    {SDL_SCANCODE_END, {ExtendedKey, 0x4F}, {ExtendedKey, 0x75}, {}},
    {SDL_SCANCODE_PAGEUP, {ExtendedKey, 0x49}, {ExtendedKey, 0x84}, {}},
    {SDL_SCANCODE_PAGEDOWN, {ExtendedKey, 0x51}, {ExtendedKey, 0x76}, {}},
    {SDL_SCANCODE_INSERT, {ExtendedKey, 0x52}, {}, {}},
    {SDL_SCANCODE_DELETE, {ExtendedKey, 0x53}, {}, {}},
    {SDL_SCANCODE_F11, {ExtendedKey, 0x85}, {ExtendedKey, 0x89}, {ExtendedKey, 0x87}},
    {SDL_SCANCODE_F12, {ExtendedKey, 0x86}, {ExtendedKey, 0x8A}, {ExtendedKey, 0x88}},
};

// With Num Lock off, the keypad's digits are the cursor keys of the same scan codes.
constexpr std::array<std::pair<SDL_Scancode, SDL_Scancode>, 10> KeypadCursorKeys = {{
    {SDL_SCANCODE_KP_8, SDL_SCANCODE_UP}, {SDL_SCANCODE_KP_2, SDL_SCANCODE_DOWN},
    {SDL_SCANCODE_KP_4, SDL_SCANCODE_LEFT}, {SDL_SCANCODE_KP_6, SDL_SCANCODE_RIGHT},
    {SDL_SCANCODE_KP_7, SDL_SCANCODE_HOME}, {SDL_SCANCODE_KP_1, SDL_SCANCODE_END},
    {SDL_SCANCODE_KP_9, SDL_SCANCODE_PAGEUP}, {SDL_SCANCODE_KP_3, SDL_SCANCODE_PAGEDOWN},
    {SDL_SCANCODE_KP_0, SDL_SCANCODE_INSERT}, {SDL_SCANCODE_KP_PERIOD, SDL_SCANCODE_DELETE},
}};

// F1-F10 have scan codes 3Bh-44h, and the BIOS gives Shift, Ctrl and Alt with them their own
// runs: 54h-5Dh, 5Eh-67h, 68h-71h.
constexpr uint8_t F1Plain = 0x3B, F1Shift = 0x54, F1Ctrl = 0x5E, F1Alt = 0x68;

constexpr BiosKey None{};

std::optional<BiosKey> FunctionKey(SDL_Scancode key, int modifiers) {
  if (key < SDL_SCANCODE_F1 || key > SDL_SCANCODE_F10) return std::nullopt;
  const int index = key - SDL_SCANCODE_F1;
  const uint8_t first = (modifiers & KMOD_ALT)     ? F1Alt
                        : (modifiers & KMOD_CTRL)  ? F1Ctrl
                        : (modifiers & KMOD_SHIFT) ? F1Shift
                                                   : F1Plain;
  return BiosKey{ExtendedKey, uint8_t(first + index)};
}

SDL_Scancode KeypadAsCursorKey(SDL_Scancode key, int modifiers) {
  if (modifiers & KMOD_NUM) return key;
  for (const auto& [keypad, cursor] : KeypadCursorKeys) {
    if (keypad == key) return cursor;
  }
  return key;
}

// One character of UTF-8 from `text` at `at`, moving past it; NoCharacter when malformed.
char32_t NextCharacter(std::string_view text, size_t& at) {
  const auto lead = static_cast<uint8_t>(text[at++]);
  const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0) return NoCharacter;
  char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if (at >= text.size() || (static_cast<uint8_t>(text[at]) & 0xC0) != 0x80) return NoCharacter;
    c = c << 6 | (static_cast<uint8_t>(text[at++]) & 0x3F);
  }
  return c;
}

}  // namespace

uint8_t XtScanCode(int sdlScancode) {
  for (const XtKey& key : XtKeys) {
    if (key.Key == sdlScancode) return key.Code;
  }
  return 0;
}

std::optional<BiosKey> KeyPressToBios(int sdlScancode, int sdlKeycode, int sdlModifiers) {
  const SDL_Scancode key = KeypadAsCursorKey(static_cast<SDL_Scancode>(sdlScancode), sdlModifiers);
  if (const auto function = FunctionKey(key, sdlModifiers)) return function;
  for (const SpecialKey& special : SpecialKeys) {
    if (special.Key != key) continue;
    if ((sdlModifiers & KMOD_CTRL) && special.WithCtrl != None) return special.WithCtrl;
    if ((sdlModifiers & KMOD_SHIFT) && special.WithShift != None) return special.WithShift;
    return special.Plain;
  }
  if (sdlKeycode < SDLK_a || sdlKeycode > SDLK_z) return std::nullopt;
  // Ctrl with a letter gives the control character of the letter the layout puts there; the
  // left Alt with a letter gives no character, only the key (the right one may be AltGr,
  // which types characters).
  const bool ctrl = (sdlModifiers & KMOD_CTRL) != 0, alt = (sdlModifiers & KMOD_LALT) != 0;
  if (ctrl && !alt) return BiosKey{uint8_t(sdlKeycode - SDLK_a + 1), XtScanCode(sdlScancode)};
  if (alt && !ctrl) return BiosKey{ExtendedKey, XtScanCode(sdlScancode)};
  return std::nullopt;
}

std::vector<BiosKey> TextToBios(std::string_view utf8, uint8_t scanCode) {
  std::vector<BiosKey> keys;
  for (size_t at = 0; at < utf8.size();) {
    const char32_t c = NextCharacter(utf8, at);
    const std::optional<uint8_t> code = c == NoCharacter ? std::nullopt : UnicodeToCp437(c);
    if (!code) continue;
    keys.push_back({*code, keys.empty() ? scanCode : uint8_t(0)});
  }
  return keys;
}
