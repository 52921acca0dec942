// The ANSI screens of the issue, record by record: their files, their menu titles and the
// procedures that draw and encode them. Record 0 is the colophon, which the reader never
// shows; records 1 to 9 are the ANSi Art menu's entries.
#pragma once

#include <array>
#include <stdexcept>
#include <string_view>

#include "ScreensBoards.h"
#include "ScreensCover.h"
#include "ScreensText.h"
#include "ScreensScenes.h"

namespace art {

constexpr int ScreenRecords = 10;

// The menu shows 21 characters of a title; these all fit. Records 6 and 9 share their title
// and are two different adverts.
constexpr std::array<std::string_view, ScreenRecords> ScreenTitles = {
    "Colophon",        "The Zarph Logo",   "Issue #2 Cover", "Sunset Over The Bay", "Colour Test Card",
    "The Old Machine", "BBS Advert",       "Crew Roll Call", "Greetings",           "BBS Advert",
};

constexpr std::array<std::string_view, ScreenRecords> ScreenFiles = {
    "colophon.ans", "screen1.ans", "screen2.ans", "screen3.ans", "screen4.ans",
    "screen5.ans",  "screen6.ans", "screen7.ans", "screen8.ans", "screen9.ans",
};

inline ScreenArt MakeScreen(int record) {
  switch (record) {
    case 0: return MakeColophon();
    case 1: return MakeLogoScreen();
    case 2: return MakeCoverScreen();
    case 3: return MakeSunsetScreen();
    case 4: return MakeTestCardScreen();
    case 5: return MakeMachineScreen();
    case 6: return MakeHarbourAdvert();
    case 7: return MakeCrewScreen();
    case 8: return MakeGreetingsScreen();
    case 9: return MakeCopperAdvert();
    default: throw std::out_of_range("no such screen");
  }
}

}  // namespace art
