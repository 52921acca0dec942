#include "hosts/keys/PcKeys.h"

#include <array>
#include <utility>

#include "texttables/Cp437.h"
#include "texttables/PcKeyCodes.h"

namespace {

constexpr uint8_t ExtendedKey = PcKeyChar::Extended;  // the character of a key that types none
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
    {Usb::Digit8, 0x09}, {Usb::Digit9, 0x0A}, {Usb::Digit0, 0x0B}, {Usb::Enter, PcKey::Enter},
    {Usb::Escape, PcKey::Escape}, {Usb::Backspace, PcKey::Backspace}, {Usb::Tab, PcKey::Tab},
    {Usb::Space, PcKey::Space},
    {Usb::Minus, 0x0C}, {Usb::Equals, 0x0D}, {Usb::LeftBracket, 0x1A}, {Usb::RightBracket, 0x1B},
    {Usb::Backslash, 0x2B}, {Usb::NonUsHash, 0x2B}, {Usb::Semicolon, 0x27}, {Usb::Apostrophe, 0x28},
    {Usb::Grave, 0x29}, {Usb::Comma, 0x33}, {Usb::Period, 0x34}, {Usb::Slash, 0x35},
    {Usb::NonUsBackslash, 0x56}, {Usb::KeypadDivide, 0x35}, {Usb::KeypadMultiply, 0x37},
    {Usb::KeypadMinus, 0x4A}, {Usb::KeypadPlus, 0x4E}, {Usb::KeypadEnter, PcKey::Enter},
    // The keypad's keys are the PC's cursor and editing keys; Num Lock makes them type digits.
    {Usb::Keypad7, PcKey::Home}, {Usb::Keypad8, PcKey::Up}, {Usb::Keypad9, PcKey::PageUp},
    {Usb::Keypad4, PcKey::Left}, {Usb::Keypad5, 0x4C}, {Usb::Keypad6, PcKey::Right},
    {Usb::Keypad1, PcKey::End}, {Usb::Keypad2, PcKey::Down}, {Usb::Keypad3, PcKey::PageDown},
    {Usb::Keypad0, PcKey::Insert}, {Usb::KeypadPeriod, PcKey::Delete},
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
    {Usb::Enter, {PcKeyChar::Enter, PcKey::Enter}, {PcKeyChar::CtrlEnter, PcKey::Enter}, {}},
    {Usb::KeypadEnter, {PcKeyChar::Enter, PcKey::Enter}, {PcKeyChar::CtrlEnter, PcKey::Enter}, {}},
    {Usb::Escape, {PcKeyChar::Escape, PcKey::Escape}, {}, {}},
    {Usb::Backspace, {PcKeyChar::Backspace, PcKey::Backspace}, {PcKeyChar::CtrlBackspace, PcKey::Backspace}, {}},
    {Usb::Tab, {PcKeyChar::Tab, PcKey::Tab}, {}, {ExtendedKey, PcKey::Tab}},
    {Usb::Up, {ExtendedKey, PcKey::Up}, {}, {}},
    {Usb::Down, {ExtendedKey, PcKey::Down}, {}, {}},
    {Usb::Left, {ExtendedKey, PcKey::Left}, {ExtendedKey, PcKey::CtrlLeft}, {}},
    {Usb::Right, {ExtendedKey, PcKey::Right}, {ExtendedKey, PcKey::CtrlRight}, {}},
    {Usb::Home, {ExtendedKey, PcKey::Home}, {ExtendedKey, PcKey::CtrlHome}, {}},
    {Usb::End, {ExtendedKey, PcKey::End}, {ExtendedKey, PcKey::CtrlEnd}, {}},
    {Usb::PageUp, {ExtendedKey, PcKey::PageUp}, {ExtendedKey, PcKey::CtrlPageUp}, {}},
    {Usb::PageDown, {ExtendedKey, PcKey::PageDown}, {ExtendedKey, PcKey::CtrlPageDown}, {}},
    {Usb::Insert, {ExtendedKey, PcKey::Insert}, {}, {}},
    {Usb::Delete, {ExtendedKey, PcKey::Delete}, {}, {}},
    {Usb::F11, {ExtendedKey, PcKey::F11}, {ExtendedKey, PcKey::CtrlF11}, {ExtendedKey, PcKey::ShiftF11}},
    {Usb::F12, {ExtendedKey, PcKey::F12}, {ExtendedKey, PcKey::CtrlF12}, {ExtendedKey, PcKey::ShiftF12}},
};

// With Num Lock off, the keypad's digits are the cursor keys of the same scan codes.
constexpr std::array<std::pair<int, int>, 10> KeypadCursorKeys = {{
    {Usb::Keypad8, Usb::Up}, {Usb::Keypad2, Usb::Down}, {Usb::Keypad4, Usb::Left},
    {Usb::Keypad6, Usb::Right}, {Usb::Keypad7, Usb::Home}, {Usb::Keypad1, Usb::End},
    {Usb::Keypad9, Usb::PageUp}, {Usb::Keypad3, Usb::PageDown}, {Usb::Keypad0, Usb::Insert},
    {Usb::KeypadPeriod, Usb::Delete},
}};

// F1-F10 are a run of scan codes, and the BIOS gives Shift, Ctrl and Alt with them runs of
// their own.
constexpr uint8_t F1Plain = PcKey::F1, F1Shift = PcKey::ShiftF1, F1Ctrl = PcKey::CtrlF1, F1Alt = PcKey::AltF1;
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
