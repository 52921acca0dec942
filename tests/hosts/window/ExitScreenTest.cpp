// The final text screen as the terminal receives it.
#include "hosts/window/ExitScreen.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A cell is two bytes, the character and then its attribute, so the loop steps by two. 0x07 is
// light grey on black; blanks in it after a row's last shown cell, and rows of them below the last
// shown row, are left out of the result.
std::unique_ptr<DisplayState> BlankScreen() {
  auto state = std::make_unique<DisplayState>();
  state->Dac = TextModeDac();
  for (size_t cell = 0; cell < state->Text.size(); cell += 2) {
    state->Text[cell] = ' ';
    state->Text[cell + 1] = 0x07;
  }
  return state;
}

void Put(DisplayState& state, int column, int row, uint8_t character, uint8_t attribute) {
  state.Text[size_t(row * TextColumns + column) * 2] = character;
  state.Text[size_t(row * TextColumns + column) * 2 + 1] = attribute;
}

}  // namespace

TEST(ExitScreenTest, RowsDownToTheLastShownOneInTheirDacColours) {
  auto state = BlankScreen();
  Put(*state, 0, 0, 0xC4, 0x1E);  // ─ yellow on blue
  Put(*state, 1, 0, 'A', 0x1E);
  Put(*state, 2, 0, 0x01, 0x8D);  // ☺ light magenta, blinking, on black
  Put(*state, 1, 2, 'x', 0x07);
  // DAC levels run from 0 to 63 and come out as 0 to 255, so this entry is written as 255;0;0.
  // Attribute 0x07 takes its foreground from it.
  state->Dac[7] = {63, 0, 0};  // a DAC change shows
  EXPECT_EQ(TextScreenForTerminal(*state),
            "\x1b[38;2;255;255;85m\x1b[48;2;0;0;170m─A"
            "\x1b[38;2;255;85;255m\x1b[48;2;0;0;0m☺\x1b[0m\n"
            "\x1b[0m\n"
            "\x1b[38;2;255;0;0m\x1b[48;2;0;0;0m x\x1b[0m\n");
}

TEST(ExitScreenTest, ABlankScreenOrAPictureGivesNothing) {
  auto state = BlankScreen();
  EXPECT_EQ(TextScreenForTerminal(*state), "");
  Put(*state, 0, 0, ' ', 0x10);  // a blue blank is shown
  EXPECT_EQ(TextScreenForTerminal(*state), "\x1b[38;2;0;0;0m\x1b[48;2;0;0;170m \x1b[0m\n");
  // The cells still hold the blue blank, so the mode is all that changed since the call above.
  state->Mode = GraphicsMode320x200;
  EXPECT_EQ(TextScreenForTerminal(*state), "");
}
