// The program's entry and its spine.
#pragma once

#include <cstdint>
#include <string_view>

// The issue's name, which the program writes as it starts and above the menu bar.
constexpr std::string_view IssueTitle = "Zarph Magazine Issue #2";
// The module the program plays from start to quit.
constexpr std::string_view ModuleFileName = "ZARPH.003";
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
