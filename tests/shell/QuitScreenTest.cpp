/*
 * Runs ShowExitLogo once and checks the logo text, the cursor position and the final palette, with
 * the saved colours set to a known value first.
 */
#include "shell/QuitScreen.h"

#include "support/MachineFixture.h"
#include "vga/TextFade.h"

namespace {

using QuitScreenTest = MachineTest;

}  // namespace

TEST_F(QuitScreenTest, ShowExitLogoFadesInAndLeavesTheCursorOnRow23) {
  for (auto& entry : SavedTextColours) entry = {42, 42, 42};
  ShowExitLogo();
  EXPECT_NE(RowText(17).find("Zarph Magazine Issue #2"), std::string::npos) << "the logo is on the screen";
  EXPECT_EQ(CursorRow(), 23);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(Machine().Dac[7].Red, 42) << "faded in to the saved colours";
}
