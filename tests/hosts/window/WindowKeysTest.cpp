// The window's key presses as the BIOS pairs the program reads.
#include "hosts/window/WindowKeys.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

struct Press {
  SDL_Scancode Key;
  SDL_Keycode Symbol;
  int Modifiers;
  BiosKey Expected;
};

}  // namespace

TEST(WindowKeysTest, KeysThatTypeNoCharacterGiveTheirBiosPairs) {
  const Press presses[] = {
      {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, {0x0D, 0x1C}},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, {0x0D, 0x1C}},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, {0x1B, 0x01}},
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, {0x08, 0x0E}},
      {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, {0x09, 0x0F}},
      {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, {0x00, 0x0F}},
      {SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, {0, 0x48}},
      {SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, {0, 0x50}},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, {0, 0x4B}},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE, {0, 0x4D}},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, {0, 0x73}},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_RCTRL, {0, 0x74}},
      {SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, {0, 0x47}},
      {SDL_SCANCODE_END, SDLK_END, KMOD_NONE, {0, 0x4F}},
      {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE, {0, 0x49}},
      {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, {0, 0x51}},
      {SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE, {0, 0x52}},
      {SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, {0, 0x53}},
      {SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, {0, 0x3B}},
      {SDL_SCANCODE_F5, SDLK_F5, KMOD_NONE, {0, 0x3F}},
      {SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, {0, 0x44}},
      {SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, {0, 0x85}},
      {SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, {0, 0x86}},
      {SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, {0, 0x54}},
      {SDL_SCANCODE_F10, SDLK_F10, KMOD_LALT, {0, 0x71}},
      // With Num Lock off the keypad moves the cursor.
      {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, {0, 0x48}},
      {SDL_SCANCODE_KP_3, SDLK_KP_3, KMOD_NONE, {0, 0x51}},
      // Ctrl with a letter: the control character, with the letter key's scan code.
      {SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, {0x01, 0x1E}},
      {SDL_SCANCODE_E, SDLK_e, KMOD_LCTRL, {0x05, 0x12}},
      {SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL | KMOD_SHIFT, {0x1A, 0x2C}},
      // A layout that puts Q where the US keyboard has A: the letter is the layout's.
      {SDL_SCANCODE_A, SDLK_q, KMOD_LCTRL, {0x11, 0x1E}},
      {SDL_SCANCODE_X, SDLK_x, KMOD_LALT, {0x00, 0x2D}},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(testing::Message() << SDL_GetScancodeName(p.Key) << " modifiers " << p.Modifiers);
    const std::optional<BiosKey> key = KeyPressToBios(p.Key, p.Symbol, p.Modifiers);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(int(key->Character), int(p.Expected.Character));
    EXPECT_EQ(int(key->ScanCode), int(p.Expected.ScanCode));
  }
}

TEST(WindowKeysTest, KeysThatTypeACharacterAreLeftToTheTextInput) {
  const Press presses[] = {
      {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, {}},
      {SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, {}},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, {}},
      {SDL_SCANCODE_1, SDLK_1, KMOD_NONE, {}},
      {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, {}},
      {SDL_SCANCODE_E, SDLK_e, KMOD_RALT, {}},  // AltGr types a character on many layouts
      {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, {}},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(SDL_GetScancodeName(p.Key));
    EXPECT_FALSE(KeyPressToBios(p.Key, p.Symbol, p.Modifiers).has_value());
  }
}

TEST(WindowKeysTest, TypedTextBecomesCodePage437WithTheKeysScanCode) {
  struct Case {
    const char* Utf8;
    uint8_t ScanCode;
    std::vector<BiosKey> Expected;
  };
  const Case cases[] = {
      {"j", XtScanCode(SDL_SCANCODE_J), {{'j', 0x24}}},
      {"J", XtScanCode(SDL_SCANCODE_J), {{'J', 0x24}}},
      {" ", XtScanCode(SDL_SCANCODE_SPACE), {{' ', 0x39}}},
      {"8", XtScanCode(SDL_SCANCODE_KP_8), {{'8', 0x48}}},
      {"é", XtScanCode(SDL_SCANCODE_2), {{0x82, 0x03}}},
      {"ß", 0, {{0xE1, 0}}},
      {"€", XtScanCode(SDL_SCANCODE_E), {}},  // not in the code page
      {"ab", 0x1E, {{'a', 0x1E}, {'b', 0}}},  // a composed string: only the first has the key
      {"\xC3", 0x1E, {}},                     // malformed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Utf8);
    EXPECT_EQ(TextToBios(c.Utf8, c.ScanCode), c.Expected);
  }
}
