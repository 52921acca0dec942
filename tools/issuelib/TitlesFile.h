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

// The catalogue's titles of the records the menus show. False, naming the first record a
// menu shows that the catalogue does not list, when there is one.
bool CatalogueTitles(const Catalogue& catalogue, IssueTitleList& titles, std::string& missing);

// One warning per title of a menu's record longer than a menu item holds, naming its
// catalogue line.
std::vector<std::string> LongTitleWarnings(const Catalogue& catalogue);

// Writes the titles file into the issue being made; without a title for every record the menus
// show, no titles file is written, since the reader would not take it.
bool WriteTitlesFile(const Catalogue& catalogue, OutputFolder& output, std::string& error);
