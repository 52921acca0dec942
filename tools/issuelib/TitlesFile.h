// The titles file (ZARPH.TTL) as the issue tool makes, checks and reads it; its format is the
// reader's (shell/IssueTitles.h).
#pragma once

#include <string>
#include <vector>

#include "issuelib/Catalogue.h"
#include "issuelib/OutputFolder.h"
#include "shell/IssueTitles.h"

// A title of code page 437 as the catalogue and the messages write it.
std::string TitleAsUtf8(std::string_view cp437);

// How many records an archive needs for every menu item of it to have its record: one past
// the last record the menus show of it (0 for a file no menu shows).
int RecordsTheMenusShow(std::string_view file);

// The catalogue's titles of the records the menus show. False, naming the first record a
// menu shows that the catalogue does not list, when there is one.
bool CatalogueTitles(const Catalogue& catalogue, IssueTitleList& titles, std::string& missing);

// One warning per title of a menu's record longer than a menu item holds, naming its
// catalogue line.
std::vector<std::string> LongTitleWarnings(const Catalogue& catalogue);

// Writes the titles file into the issue being made; the catalogue must list every record the
// menus show, as build makes sure before it writes anything.
bool WriteTitlesFile(const Catalogue& catalogue, OutputFolder& output, std::string& error);
