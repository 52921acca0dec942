// Key presses, named by their USB usages, as the BIOS pairs the program reads.
#include "hosts/keys/PcKeys.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

constexpr unsigned Shift = KeyModifier::Shift, Ctrl = KeyModifier::Ctrl, LeftAlt = KeyModifier::LeftAlt,
                   RightAlt = KeyModifier::RightAlt, NumLock = KeyModifier::NumLock;

struct Press {
  int Key;
  char Letter;
  unsigned Modifiers;
  BiosKey Expected;
};

}  // namespace

TEST(PcKeysTest, KeysThatTypeNoCharacterGiveTheirBiosPairs) {
  const Press presses[] = {
      {Usb::Enter, 0, 0, {0x0D, 0x1C}},
      {Usb::KeypadEnter, 0, 0, {0x0D, 0x1C}},
      {Usb::Enter, 0, Ctrl, {0x0A, 0x1C}},
      {Usb::Escape, 0, 0, {0x1B, 0x01}},
      {Usb::Backspace, 0, 0, {0x08, 0x0E}},
      {Usb::Backspace, 0, Ctrl, {0x7F, 0x0E}},
      {Usb::Tab, 0, 0, {0x09, 0x0F}},
      {Usb::Tab, 0, Shift, {0x00, 0x0F}},
      {Usb::Up, 0, 0, {0, 0x48}},
      {Usb::Down, 0, 0, {0, 0x50}},
      {Usb::Left, 0, 0, {0, 0x4B}},
      {Usb::Right, 0, 0, {0, 0x4D}},
      {Usb::Left, 0, Ctrl, {0, 0x73}},
      {Usb::Right, 0, Ctrl, {0, 0x74}},
      {Usb::Up, 0, Ctrl, {0, 0x48}},  // the BIOS has no Ctrl+Up: the plain key
      {Usb::Home, 0, 0, {0, 0x47}},
      {Usb::End, 0, 0, {0, 0x4F}},
      {Usb::PageUp, 0, 0, {0, 0x49}},
      {Usb::PageDown, 0, 0, {0, 0x51}},
      {Usb::PageDown, 0, Ctrl, {0, 0x76}},
      {Usb::Insert, 0, 0, {0, 0x52}},
      {Usb::Delete, 0, 0, {0, 0x53}},
      {Usb::F1, 0, 0, {0, 0x3B}},
      {Usb::F5, 0, 0, {0, 0x3F}},
      {Usb::F10, 0, 0, {0, 0x44}},
      {Usb::F11, 0, 0, {0, 0x85}},
      {Usb::F12, 0, 0, {0, 0x86}},
      {Usb::F12, 0, Shift, {0, 0x88}},
      {Usb::F1, 0, Shift, {0, 0x54}},
      {Usb::F1, 0, Ctrl | Shift, {0, 0x5E}},  // Ctrl before Shift
      {Usb::F10, 0, LeftAlt, {0, 0x71}},
      {Usb::F2, 0, RightAlt | Ctrl, {0, 0x69}},  // either Alt, and Alt before Ctrl
      // With Num Lock off the keypad moves the cursor.
      {Usb::Keypad8, 0, 0, {0, 0x48}},
      {Usb::Keypad3, 0, 0, {0, 0x51}},
      {Usb::KeypadPeriod, 0, 0, {0, 0x53}},
      {Usb::Keypad4, 0, Ctrl, {0, 0x73}},
      // Ctrl with a letter: the control character, with the letter key's scan code.
      {Usb::A, 'a', Ctrl, {0x01, 0x1E}},
      {Usb::E, 'e', Ctrl, {0x05, 0x12}},
      {Usb::Z, 'z', Ctrl | Shift, {0x1A, 0x2C}},
      // A layout that puts Q where the US keyboard has A: the letter is the layout's.
      {Usb::A, 'q', Ctrl, {0x11, 0x1E}},
      {Usb::X, 'x', LeftAlt, {0x00, 0x2D}},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(testing::Message() << "usage " << p.Key << " letter " << int(p.Letter) << " modifiers "
                                    << p.Modifiers);
    const std::optional<BiosKey> key = KeyPressToBios(p.Key, p.Letter, p.Modifiers);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(int(key->Character), int(p.Expected.Character));
    EXPECT_EQ(int(key->ScanCode), int(p.Expected.ScanCode));
  }
}

TEST(PcKeysTest, KeysThatTypeACharacterAreLeftToTheTextInput) {
  const Press presses[] = {
      {Usb::A, 'a', 0, {}},
      {Usb::A, 'a', Shift, {}},
      {Usb::Space, 0, 0, {}},
      {Usb::Digit1, 0, 0, {}},
      {Usb::Digit1, 0, Ctrl, {}},  // Ctrl only makes control characters of letters
      {Usb::Keypad8, 0, NumLock, {}},
      {Usb::E, 'e', RightAlt, {}},        // AltGr types a character on many layouts
      {Usb::E, 'e', Ctrl | LeftAlt, {}},  // neither Ctrl's letter nor Alt's
      {Usb::LeftShift, 0, Shift, {}},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(testing::Message() << "usage " << p.Key << " modifiers " << p.Modifiers);
    EXPECT_FALSE(KeyPressToBios(p.Key, p.Letter, p.Modifiers).has_value());
  }
}

TEST(PcKeysTest, KeysHaveTheirXtScanCodes) {
  const std::pair<int, uint8_t> keys[] = {
      {Usb::A, 0x1E}, {Usb::Z, 0x2C}, {Usb::Digit1, 0x02}, {Usb::Digit0, 0x0B}, {Usb::Enter, 0x1C},
      {Usb::Space, 0x39}, {Usb::Slash, 0x35}, {Usb::Keypad7, 0x47}, {Usb::KeypadPeriod, 0x53},
      {Usb::NonUsBackslash, 0x56},
      // Keys with another's scan code: the ISO key left of Enter has the US backslash's, the
      // keypad's / and Enter have the main ones'.
      {Usb::Backslash, 0x2B}, {Usb::NonUsHash, 0x2B}, {Usb::KeypadDivide, 0x35}, {Usb::KeypadEnter, 0x1C},
      // Keys the tables give no scan code.
      {Usb::LeftShift, 0}, {0xFF, 0},
  };
  for (const auto& [usage, code] : keys) {
    EXPECT_EQ(int(XtScanCode(usage)), int(code)) << "usage " << usage;
  }
}

TEST(PcKeysTest, TypedTextBecomesCodePage437WithTheKeysScanCode) {
  struct Case {
    const char* Utf8;
    uint8_t ScanCode;
    std::vector<BiosKey> Expected;
  };
  const Case cases[] = {
      {"j", XtScanCode(Usb::J), {{'j', 0x24}}},
      {"J", XtScanCode(Usb::J), {{'J', 0x24}}},
      {" ", XtScanCode(Usb::Space), {{' ', 0x39}}},
      {"8", XtScanCode(Usb::Keypad8), {{'8', 0x48}}},
      {"é", XtScanCode(Usb::Digit2), {{0x82, 0x03}}},
      {"ß", 0, {{0xE1, 0}}},
      {"€", XtScanCode(Usb::E), {}},  // not in the code page
      {"ab", 0x1E, {{'a', 0x1E}, {'b', 0}}},  // a composed string: only the first has the key
      {"\xC3", 0x1E, {}},                     // malformed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Utf8);
    EXPECT_EQ(TextToBios(c.Utf8, c.ScanCode), c.Expected);
  }
}
