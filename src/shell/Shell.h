// The program's entry and its spine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "texttables/IssueFileNames.h"  // ModuleFileName, the music the program plays

// The issue's name, which the program writes as it starts and above the menu bar.
constexpr std::string_view IssueTitle = "Zarph Magazine Issue #2";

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

// Whether item `item` of menu `menu` (both from 1, the menus counted from the left) shows a
// record: an article, an ANSI screen or a picture, as ContentMenuRecords has them. A link to
// an entry (the page's #open=M.I) opens only one of these, never a setting's dialog or the
// quit; otherwise `why` says what is wrong and which entries there are.
bool EntryShowsRecord(int menu, int item, std::string& why);
[[noreturn]] void QuitSequence();
