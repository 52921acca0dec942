// The pull-down menu bar: six titles on row 5, one menu's box open below its title with one
// item highlighted, and its subtitle on the blue bar of row 24.
#pragma once

#include <array>
#include <cstdint>

#include "pc/Platform.h"
#include "pc/ShortString.h"

constexpr int MaxMenus = 6;
constexpr int MaxItems = 10;
constexpr int MenuItemCapacity = 21;  // an item's text is cut to this when stored

struct MenuRecord {
  ShortString<31> Title;     // with its own leading and trailing blanks
  ShortString<80> Subtitle;  // shown on the bottom bar while the menu is open
  int16_t TitleColumn = 0;
  int16_t TitleRow = 0;
  std::array<ShortString<MenuItemCapacity>, MaxItems> Items;
  int16_t ItemCount = 0;
  int16_t BoxColumn = 0;
  int16_t BoxRow = 0;
};

// Menus 1 to MenuCount; entry 0 unused.
extern std::array<MenuRecord, MaxMenus + 1> Menus;
extern int16_t MenuCount;

// Key codes: a character's code, or an extended key's scan code negated.
constexpr int16_t KeyCodeEnter = PcKeyChar::Enter;
constexpr int16_t KeyCodeUp = -PcKey::Up;
constexpr int16_t KeyCodeDown = -PcKey::Down;
constexpr int16_t KeyCodeLeft = -PcKey::Left;
constexpr int16_t KeyCodeRight = -PcKey::Right;

int16_t ReadKeyCode();

// Runs until Enter and gives the pick as menu x 10 + item; LastMenu and LastItem are set to
// it. The picked box stays on the screen, the colours are light grey on black and the
// cursor stands at column 1, row 20.
int16_t RunMenuBar();
