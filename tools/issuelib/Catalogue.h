// The catalogue of an issue: one line per record of the three archives, with its menu
// title, author and the source it is built from.
//
//   # comment
//   ZARPH.TDF 4 | How This Reader Works | The editors | articles/reader.txt
//
// FILE RECORD | TITLE | AUTHOR | SOURCE. Titles and authors are UTF-8 of at most 25
// characters in code page 437; the menus show the first 21. The pictures' authors are
// credits like the others; ZARPH.VDF records have no title field, but their menu titles
// live here too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CatalogueEntry {
  std::string File;  // ZARPH.TDF, ZARPH.ADF or ZARPH.VDF
  int Record = 0;
  std::string Title, Author;  // code page 437
  std::string Source;         // relative to the catalogue's folder
  int Line = 0;               // where it stands in the catalogue
};

struct Catalogue {
  std::vector<CatalogueEntry> Entries;
  const CatalogueEntry* Find(const std::string& file, int record) const;
};

// False with `error` naming the line and what is wrong.
bool ReadCatalogue(const std::string& path, Catalogue& catalogue, std::string& error);
bool ParseCatalogue(const std::string& text, Catalogue& catalogue, std::string& error);
