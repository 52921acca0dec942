// The program's entry and its spine.
#pragma once

#include <cstdint>
#include <string_view>

#include "screens/IssueFileNames.h"  // ModuleFileName, the music the program plays

// The mixing rate the program asks the music player for, in Hz; whatever plays its music
// elsewhere (the published page's stems) is made at this rate too.
constexpr uint16_t MusicRate = 10000;

// The menu and item of the last pick, where the menu bar opens.
extern uint8_t LastMenu;
extern uint8_t LastItem;

// The shell's state (the remembered menu entry, the menus, the dialogs' fields) at the values
// the program starts with; every power-on of the machine calls it.
void ResetShellState();

[[noreturn]] void ShellMain();
[[noreturn]] void MainLoop();
void BuildMenus();
[[noreturn]] void QuitSequence();
