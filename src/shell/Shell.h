// The program's entry and its spine.
#pragma once

#include <cstdint>

// The menu and item of the last pick, where the menu bar opens.
extern uint8_t LastMenu;
extern uint8_t LastItem;

[[noreturn]] void ShellMain();
[[noreturn]] void MainLoop();
void BuildMenus();
[[noreturn]] void QuitSequence();
