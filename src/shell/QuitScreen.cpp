/*
 * Writes the whole logo to text memory before the fade, so the colours rise on a finished picture.
 */
#include "shell/QuitScreen.h"

#include "pc/Platform.h"
#include "screens/Screens.h"
#include "vga/TextFade.h"

namespace {

constexpr int ExitCursorRow = 23;

}  // namespace

void ShowExitLogo() {
  DecodeCrunchedScreen(ExitLogo, ExitLogoSize, MemBlock(TextSegment, 0, TextScreenBytes));
  FadeTextIn();
  MoveCursor(1, ExitCursorRow);
}
