#include "hosts/keys/PcKeys.h"

#include <array>
#include <utility>

#include "texttables/Cp437.h"

namespace {

constexpr uint8_t ExtendedKey = 0;  // the character of a key that types none
constexpr char32_t NoCharacter = 0xFFFFFFFF;

// Set 1 (XT) make codes of the keys of the PC keyboard, by their USB usage.
struct XtKey {
  int Key;
  uint8_t Code;
};

constexpr XtKey XtKeys[] = {
    {Usb::A, 0x1E}, {Usb::B, 0x30}, {Usb::C, 0x2E}, {Usb::D, 0x20}, {Usb::E, 0x12}, {Usb::F, 0x21},
    {Usb::G, 0x22}, {Usb::H, 0x23}, {Usb::I, 0x17}, {Usb::J, 0x24}, {Usb::K, 0x25}, {Usb::L, 0x26},
    {Usb::M, 0x32}, {Usb::N, 0x31}, {Usb::O, 0x18}, {Usb::P, 0x19}, {Usb::Q, 0x10}, {Usb::R, 0x13},
    {Usb::S, 0x1F}, {Usb::T, 0x14}, {Usb::U, 0x16}, {Usb::V, 0x2F}, {Usb::W, 0x11}, {Usb::X, 0x2D},
    {Usb::Y, 0x15}, {Usb::Z, 0x2C}, {Usb::Digit1, 0x02}, {Usb::Digit2, 0x03}, {Usb::Digit3, 0x04},
    {Usb::Digit4, 0x05}, {Usb::Digit5, 0x06}, {Usb::Digit6, 0x07}, {Usb::Digit7, 0x08},
    {Usb::Digit8, 0x09}, {Usb::Digit9, 0x0A}, {Usb::Digit0, 0x0B}, {Usb::Enter, 0x1C},
    {Usb::Escape, 0x01}, {Usb::Backspace, 0x0E}, {Usb::Tab, 0x0F}, {Usb::Space, 0x39},
    {Usb::Minus, 0x0C}, {Usb::Equals, 0x0D}, {Usb::LeftBracket, 0x1A}, {Usb::RightBracket, 0x1B},
    {Usb::Backslash, 0x2B}, {Usb::NonUsHash, 0x2B}, {Usb::Semicolon, 0x27}, {Usb::Apostrophe, 0x28},
    {Usb::Grave, 0x29}, {Usb::Comma, 0x33}, {Usb::Period, 0x34}, {Usb::Slash, 0x35},
    {Usb::NonUsBackslash, 0x56}, {Usb::KeypadDivide, 0x35}, {Usb::KeypadMultiply, 0x37},
    {Usb::KeypadMinus, 0x4A}, {Usb::KeypadPlus, 0x4E}, {Usb::KeypadEnter, 0x1C}, {Usb::Keypad7, 0x47},
    {Usb::Keypad8, 0x48}, {Usb::Keypad9, 0x49}, {Usb::Keypad4, 0x4B}, {Usb::Keypad5, 0x4C},
    {Usb::Keypad6, 0x4D}, {Usb::Keypad1, 0x4F}, {Usb::Keypad2, 0x50}, {Usb::Keypad3, 0x51},
    {Usb::Keypad0, 0x52}, {Usb::KeypadPeriod, 0x53},
};

// What the BIOS gives for a key that types no character, plain and with Ctrl or Shift held
// (0 where the BIOS gives nothing for that combination and the plain key is taken instead).
struct SpecialKey {
  int Key;
  BiosKey Plain;
  BiosKey WithCtrl;
  BiosKey WithShift;
};

constexpr SpecialKey SpecialKeys[] = {
    {Usb::Enter, {0x0D, 0x1C}, {0x0A, 0x1C}, {}},
    {Usb::KeypadEnter, {0x0D, 0x1C}, {0x0A, 0x1C}, {}},
    {Usb::Escape, {0x1B, 0x01}, {}, {}},
    {Usb::Backspace, {0x08, 0x0E}, {0x7F, 0x0E}, {}},
    {Usb::Tab, {0x09, 0x0F}, {}, {ExtendedKey, 0x0F}},
    {Usb::Up, {ExtendedKey, 0x48}, {}, {}},
    {Usb::Down, {ExtendedKey, 0x50}, {}, {}},
    {Usb::Left, {ExtendedKey, 0x4B}, {ExtendedKey, 0x73}, {}},
    {Usb::Right, {ExtendedKey, 0x4D}, {ExtendedKey, 0x74}, {}},
    {Usb::Home, {ExtendedKey, 0x47}, {ExtendedKey, 0x77}, {}},
    {Usb::End, {ExtendedKey, 0x4F}, {ExtendedKey, 0x75}, {}},
    {Usb::PageUp, {ExtendedKey, 0x49}, {ExtendedKey, 0x84}, {}},
    {Usb::PageDown, {ExtendedKey, 0x51}, {ExtendedKey, 0x76}, {}},
    {Usb::Insert, {ExtendedKey, 0x52}, {}, {}},
    {Usb::Delete, {ExtendedKey, 0x53}, {}, {}},
    {Usb::F11, {ExtendedKey, 0x85}, {ExtendedKey, 0x89}, {ExtendedKey, 0x87}},
    {Usb::F12, {ExtendedKey, 0x86}, {ExtendedKey, 0x8A}, {ExtendedKey, 0x88}},
};

// With Num Lock off, the keypad's digits are the cursor keys of the same scan codes.
constexpr std::array<std::pair<int, int>, 10> KeypadCursorKeys = {{
    {Usb::Keypad8, Usb::Up}, {Usb::Keypad2, Usb::Down}, {Usb::Keypad4, Usb::Left},
    {Usb::Keypad6, Usb::Right}, {Usb::Keypad7, Usb::Home}, {Usb::Keypad1, Usb::End},
    {Usb::Keypad9, Usb::PageUp}, {Usb::Keypad3, Usb::PageDown}, {Usb::Keypad0, Usb::Insert},
    {Usb::KeypadPeriod, Usb::Delete},
}};

// F1-F10 have scan codes 3Bh-44h, and the BIOS gives Shift, Ctrl and Alt with them their own
// runs: 54h-5Dh, 5Eh-67h, 68h-71h.
constexpr uint8_t F1Plain = 0x3B, F1Shift = 0x54, F1Ctrl = 0x5E, F1Alt = 0x68;
// F1-F10 are one run of usages, in order, as their scan codes are.
static_assert(Usb::F10 - Usb::F1 == 9);

constexpr unsigned EitherAlt = KeyModifier::LeftAlt | KeyModifier::RightAlt;

constexpr BiosKey None{};

std::optional<BiosKey> FunctionKey(int key, unsigned modifiers) {
  if (key < Usb::F1 || key > Usb::F10) return std::nullopt;
  const int index = key - Usb::F1;
  const uint8_t first = (modifiers & EitherAlt)             ? F1Alt
                        : (modifiers & KeyModifier::Ctrl)  ? F1Ctrl
                        : (modifiers & KeyModifier::Shift) ? F1Shift
                                                           : F1Plain;
  return BiosKey{ExtendedKey, uint8_t(first + index)};
}

int KeypadAsCursorKey(int key, unsigned modifiers) {
  if (modifiers & KeyModifier::NumLock) return key;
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

uint8_t XtScanCode(int usbUsage) {
  for (const XtKey& key : XtKeys) {
    if (key.Key == usbUsage) return key.Code;
  }
  return 0;
}

std::optional<BiosKey> KeyPressToBios(int usbUsage, char letter, unsigned modifiers) {
  const int key = KeypadAsCursorKey(usbUsage, modifiers);
  if (const auto function = FunctionKey(key, modifiers)) return function;
  for (const SpecialKey& special : SpecialKeys) {
    if (special.Key != key) continue;
    if ((modifiers & KeyModifier::Ctrl) && special.WithCtrl != None) return special.WithCtrl;
    if ((modifiers & KeyModifier::Shift) && special.WithShift != None) return special.WithShift;
    return special.Plain;
  }
  if (letter < 'a' || letter > 'z') return std::nullopt;
  // Ctrl with a letter gives the control character of the letter the layout puts there; the
  // left Alt with a letter gives no character, only the key (the right one may be AltGr,
  // which types characters).
  const bool ctrl = (modifiers & KeyModifier::Ctrl) != 0, alt = (modifiers & KeyModifier::LeftAlt) != 0;
  if (ctrl && !alt) return BiosKey{uint8_t(letter - 'a' + 1), XtScanCode(usbUsage)};
  if (alt && !ctrl) return BiosKey{ExtendedKey, XtScanCode(usbUsage)};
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
