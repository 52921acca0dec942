// Key scripts for the headless host that visit every entry of the menu bar in turn, with the
// same keys at each entry of a menu. The scenario tests, the fuzzers and the benchmarks tour
// the program with them.
#pragma once

#include <string>

#include "shell/MenuItems.h"

constexpr int InfoMenuItemCount = 3;  // ZARPH.TDF records 1-3

// From the Config menu: every dialog opened and left with Enter, then Quit.
constexpr const char* ConfigAndQuit =
    "<Right> <Enter> <Down> <Enter> <Enter> <Down> <Enter> <Enter> <Right> <Enter> ";

// Tokens that pick each of a menu's `count` items in turn, with `each` after every pick:
// Enter on the first item, Down and Enter on the others, as the bar reopens on the last.
inline std::string EveryItem(int count, const std::string& each) {
  std::string keys;
  for (int i = 1; i <= count; ++i) keys += (i > 1 ? "<Down> " : "") + std::string("<Enter> ") + each;
  return keys;
}

// What is pressed at each entry of the four content menus (each ends with a blank), how the
// tour begins (the device letter and the wait past the intro) and what follows the VGA menu.
struct MenuTour {
  std::string Start;
  std::string AtInfo, AtArticle, AtScreen, AtPicture;
  std::string Finish;
};

inline std::string TourKeys(const MenuTour& tour) {
  return tour.Start + EveryItem(InfoMenuItemCount, tour.AtInfo) + "<Right> " +
         EveryItem(int(ArticleMenuItems.size()), tour.AtArticle) + "<Right> " +
         EveryItem(int(AnsiMenuItems.size()), tour.AtScreen) + "<Right> " +
         EveryItem(int(PictureMenuItems.size()), tour.AtPicture) + tour.Finish;
}
