// The window's SDL key presses in the terms of the PC keyboard's tables.
#include "hosts/window/WindowKeys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "hosts/keys/PcKeys.h"

namespace {

// Key is the place on the keyboard, Symbol what the layout puts there, and Modifiers any KMOD bits
// or'ed together.
struct SdlPress {
  SDL_Scancode Key;
  SDL_Keycode Symbol;
  int Modifiers;
};

}  // namespace

TEST(WindowKeysTest, SdlKeyPressesBecomeUsagesLettersAndModifierFlags) {
  struct Case {
    SdlPress Press;
    PcKeyPress Expected;
  };
  // The usage follows the scancode and the letter follows the symbol: the A key on a layout that
  // has q there gives Usb::A with 'q'. Letter is 0 for keys that give no letter, digits included,
  // although SDLK_1 is itself a character code.
  const Case cases[] = {
      {{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE}, {Usb::Enter, 0, 0}},
      {{SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE}, {Usb::KeypadEnter, 0, 0}},
      {{SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE}, {Usb::Keypad8, 0, 0}},
      {{SDL_SCANCODE_1, SDLK_1, KMOD_NONE}, {Usb::Digit1, 0, 0}},
      {{SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, KMOD_NONE}, {Usb::Grave, 0, 0}},  // the code just below 'a'
      // The letter is the layout's, whatever key it is on.
      {{SDL_SCANCODE_A, SDLK_a, KMOD_NONE}, {Usb::A, 'a', 0}},
      {{SDL_SCANCODE_Z, SDLK_z, KMOD_NONE}, {Usb::Z, 'z', 0}},
      {{SDL_SCANCODE_A, SDLK_q, KMOD_NONE}, {Usb::A, 'q', 0}},
      {{SDL_SCANCODE_Q, SDLK_a, KMOD_NONE}, {Usb::Q, 'a', 0}},
      // Either Ctrl or Shift is the one flag; the Alts stay apart.
      {{SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT}, {Usb::A, 'a', KeyModifier::Shift}},
      {{SDL_SCANCODE_A, SDLK_a, KMOD_RSHIFT}, {Usb::A, 'a', KeyModifier::Shift}},
      {{SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL}, {Usb::A, 'a', KeyModifier::Ctrl}},
      {{SDL_SCANCODE_A, SDLK_a, KMOD_RCTRL}, {Usb::A, 'a', KeyModifier::Ctrl}},
      {{SDL_SCANCODE_A, SDLK_a, KMOD_LALT}, {Usb::A, 'a', KeyModifier::LeftAlt}},
      {{SDL_SCANCODE_A, SDLK_a, KMOD_RALT}, {Usb::A, 'a', KeyModifier::RightAlt}},
      {{SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM}, {Usb::Keypad8, 0, KeyModifier::NumLock}},
      {{SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL | KMOD_LSHIFT | KMOD_RALT | KMOD_NUM},
       {Usb::Z, 'z', KeyModifier::Ctrl | KeyModifier::Shift | KeyModifier::RightAlt | KeyModifier::NumLock}},
      // Modifiers the tables do not look at are left out.
      {{SDL_SCANCODE_A, SDLK_a, KMOD_CAPS | KMOD_LGUI | KMOD_MODE}, {Usb::A, 'a', 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << SDL_GetScancodeName(c.Press.Key) << " key code " << c.Press.Symbol
                                    << " modifiers " << c.Press.Modifiers);
    const PcKeyPress press = KeyPressFromSdl(c.Press.Key, c.Press.Symbol, c.Press.Modifiers);
    EXPECT_EQ(press.Usage, c.Expected.Usage);
    // Compared as int so that a failure prints numbers, which stay readable when one side is 0.
    EXPECT_EQ(int(press.Letter), int(c.Expected.Letter));
    EXPECT_EQ(press.Modifiers, c.Expected.Modifiers);
  }
}

// The window's presses through the tables, where the conversion decides the answer.
TEST(WindowKeysTest, SdlKeyPressesGiveTheBiosPairsOfTheirKeys) {
  // std::nullopt means that the press has no BIOS pair at all, which differs from a pair whose
  // character is 0.
  struct Case {
    SdlPress Press;
    std::optional<BiosKey> Expected;
  };
  // A pair is the character and then the scan code. In the first row they come from different
  // places: 0x11 is Ctrl-Q, from the letter q (0x71 & 0x1F), while 0x1E is the scan code of the A
  // key it was pressed on. The right Alt gives no pair with a letter but still does with F10, and
  // NumLock takes the pair from keypad 8, so the conversion must keep these flags exact.
  const Case cases[] = {
      {{SDL_SCANCODE_A, SDLK_q, KMOD_LCTRL}, BiosKey{0x11, 0x1E}},
      {{SDL_SCANCODE_X, SDLK_x, KMOD_LALT}, BiosKey{0x00, 0x2D}},
      {{SDL_SCANCODE_X, SDLK_x, KMOD_RALT}, std::nullopt},
      {{SDL_SCANCODE_F10, SDLK_F10, KMOD_RALT}, BiosKey{0x00, 0x71}},
      {{SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE}, BiosKey{0x00, 0x48}},
      {{SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << SDL_GetScancodeName(c.Press.Key) << " modifiers " << c.Press.Modifiers);
    const PcKeyPress press = KeyPressFromSdl(c.Press.Key, c.Press.Symbol, c.Press.Modifiers);
    // Both sides are optionals, so an expected std::nullopt matches only a press without a pair.
    EXPECT_EQ(KeyPressToBios(press.Usage, press.Letter, press.Modifiers), c.Expected);
  }
}
