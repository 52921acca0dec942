/*
 * Builds the issue's titles file from a catalogue and works out which archive records the menus
 * refer to. ContentMenuRecords sets the order of the title list: each menu's titles follow those
 * of the menu before. Writing collects the titles through CatalogueTitles first, then checks them
 * for control characters, and reaches the output folder only when both have passed.
 */
#include "issuelib/TitlesFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "shell/MenuBar.h"
#include "texttables/Cp437.h"

namespace fs = std::filesystem;

std::string TitleAsUtf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) AppendCp437AsUtf8(out, uint8_t(c));
  return out;
}

int RecordsTheMenusShow(std::string_view file) {
  int needed = 0;
  for (const MenuRecords& menu : ContentMenuRecords) {
    // Menus may share an archive, so the furthest end counts, not the sum: records 0 to 9 in one
    // menu and 10 to 14 in another need 15.
    if (menu.File == file) needed = std::max(needed, menu.FirstRecord + menu.Count);
  }
  return needed;
}

bool CatalogueTitles(const Catalogue& catalogue, IssueTitleList& titles, std::string& missing) {
  // Where the current menu's titles begin in the list: after a menu of 10, the next menu's third
  // title (r = 2) goes to index 12.
  int first = 0;
  for (const MenuRecords& menu : ContentMenuRecords) {
    for (int r = 0; r < menu.Count; ++r) {
      const CatalogueEntry* entry = catalogue.Find(std::string(menu.File), menu.FirstRecord + r);
      if (entry == nullptr) {
        missing = std::string(menu.File) + " record " + std::to_string(menu.FirstRecord + r);
        // The titles found so far are already in the list, so after false it is only partly
        // filled.
        return false;
      }
      titles[size_t(first + r)] = entry->Title;
    }
    first += menu.Count;
  }
  return true;
}

std::vector<std::string> LongTitleWarnings(const Catalogue& catalogue) {
  std::vector<std::string> warnings;
  for (const CatalogueEntry& e : catalogue.Entries) {
    // A negative index marks a record that no menu shows. A title of exactly MenuItemCapacity
    // characters still fits. The size is counted in code page 437, one byte a character, so the
    // cut below is made before the conversion to UTF-8 and splits no character.
    if (TitleIndex(e.File, e.Record) < 0 || e.Title.size() <= size_t(MenuItemCapacity)) continue;
    warnings.push_back("catalogue line " + std::to_string(e.Line) + " (" + e.File + " " + std::to_string(e.Record) +
                       "): the title \"" + TitleAsUtf8(e.Title) + "\" is longer than the " +
                       std::to_string(MenuItemCapacity) + " characters a menu item holds; the menu shows \"" +
                       TitleAsUtf8(std::string_view(e.Title).substr(0, MenuItemCapacity)) + "\"");
  }
  return warnings;
}

bool WriteTitlesFile(const Catalogue& catalogue, OutputFolder& output, std::string& error) {
  IssueTitleList titles;
  std::string missing;
  if (!CatalogueTitles(catalogue, titles, missing)) {
    error = "the catalogue has no " + missing + ", which a menu shows";
    return false;
  }
  // The reader takes no titles file with a control character in it, and would show the
  // titles built into it instead.
  for (const CatalogueEntry& e : catalogue.Entries) {
    const size_t at = FindControlCharacter(e.Title);
    // A control character in a title that no menu shows does no harm here, as that title is not
    // put in the file.
    if (TitleIndex(e.File, e.Record) < 0 || at == std::string::npos) continue;
    char code[8];
    std::snprintf(code, sizeof code, "%02Xh", unsigned(uint8_t(e.Title[at])));
    error = "catalogue line " + std::to_string(e.Line) + " (" + e.File + " " + std::to_string(e.Record) +
            "): the title \"" + TitleAsUtf8(e.Title) + "\" holds " + TitleAsUtf8(e.Title.substr(at, 1)) + " (" + code +
            "), a control character, at character " + std::to_string(at + 1) +
            "; a menu's title holds none (the console would act on it as the menu is drawn), so write another";
    return false;
  }
  return output.Write(std::string(TitlesFileName), FormatIssueTitles(titles), error);
}
