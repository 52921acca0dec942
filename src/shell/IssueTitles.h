// The issue's own menu titles: ZARPH.TTL beside the six files, written by zarph-issue build
// from the catalogue. An issue without it, or with one the reader cannot take whole, shows the
// titles the program was built with.
//
//   ZARPH TITLES 1                     the format and its version
//   ZARPH.TDF 1 Welcome To Zarph       FILE RECORD TITLE, one line per record a menu shows
//
// Code page 437, each line ended by LF or CR LF. FILE and RECORD are one blank apart and the
// title follows one blank after RECORD (none for an empty title); a title holds at most 25
// characters, which the menus cut to 21, and no control character (a code below 20h). Every record of ContentMenuRecords has one line, in
// any order; anything else makes the whole file unusable.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "pc/ShortString.h"
#include "texttables/IssueFileNames.h"
#include "viewers/Records.h"

constexpr std::string_view TitlesHeader = "ZARPH TITLES 1";

// The records one content menu shows, in its order.
struct MenuRecords {
  std::string_view File;
  int FirstRecord, Count;
};

// Info, Articles, ANSi Art and VGA, in the menu bar's order.
constexpr std::array<MenuRecords, 4> ContentMenuRecords = {{
    {ArticleFileName, 1, 3},
    {ArticleFileName, 4, 10},
    {AnsiFileName, 1, 9},
    {PictureFileName, 0, 6},
}};
constexpr int TitledRecords = 3 + 10 + 9 + 6;

// Twice what the longest file takes, so that a file of the format always fits and anything
// larger is not one.
constexpr size_t TitlesFileLimit = 2048;

// The titles of ContentMenuRecords, menu after menu.
using IssueTitleList = std::array<ShortString<TitleCapacity>, TitledRecords>;

// Where the first control character of a title stands, or npos when it holds none.
size_t FindControlCharacter(std::string_view title);

// Where a record's title stands in the list, or -1 when no menu shows it.
int TitleIndex(std::string_view file, int record);

// True when `bytes` is a whole titles file; otherwise `fault`, when given, says what is wrong
// first ("line 3: ..."), and `titles` is left as it was.
bool ParseIssueTitles(std::string_view bytes, IssueTitleList& titles, std::string* fault = nullptr);
std::string FormatIssueTitles(const IssueTitleList& titles);

// Reads the titles file from the data directory. False, with `titles` untouched, when the
// issue has none or it is not whole; no failure of it is a runtime error.
bool ReadIssueTitles(IssueTitleList& titles);
