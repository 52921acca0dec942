// The catalogue of an issue: one line per record of the three archives, with its menu
// title, author and the source it is built from.
//
//   # comment
//   ZARPH.TDF 4 | How This Reader Works | The editors | articles/reader.txt
//
// FILE RECORD | TITLE | AUTHOR | SOURCE. Titles and authors are UTF-8 of at most 25
// characters in code page 437; the menus show the first 21. In them `\xHH` (two hex digits)
// stands for the code HH, for what a field cannot say as a glyph: a `|`, a NUL, a blank at
// either end (which reading trims), a backslash that would read as such a form; any other
// backslash stands for itself. ZARPH.VDF records have no title
// field, but their menu titles live here too. The intro (ZARPH.001), the palette (ZARPH.002)
// and the music (ZARPH.003) stand as record 0 of their file.
//
// Sources: articles are UTF-8 text (.txt), screens ANSI art (.ans), pictures and the intro
// PNG (.png; the intro may also be a ready .pcx), the palette 256 lines of "R G B" from 0 to
// 63 (.txt) or 768 bytes as the program reads them, the music a score for the composer
// (.score) or a ready module (.mod).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "issuelib/InputFile.h"

// A record number is one byte, in the catalogue as in the menus' tables.
constexpr int MaxArchiveRecords = 256;

struct CatalogueEntry {
  std::string File;  // ZARPH.TDF, ZARPH.ADF, ZARPH.VDF, ZARPH.001, ZARPH.002 or ZARPH.003
  int Record = 0;
  std::string Title, Author;  // code page 437
  std::string Source;         // relative to the catalogue's folder
  int Line = 0;               // where it stands in the catalogue
};

struct Catalogue {
  std::vector<CatalogueEntry> Entries;
  const CatalogueEntry* Find(const std::string& file, int record) const;
};

// A title or author of code page 437 as the catalogue writes it, so that reading it gives the
// same bytes back, whatever they are.
std::string CatalogueField(std::string_view cp437);

// False with `error` naming the line and what is wrong, or why the file cannot be read
// (`links`: whether it may be a symbolic link).
bool ReadCatalogue(const std::string& path, Links links, Catalogue& catalogue, std::string& error);
bool ParseCatalogue(const std::string& text, Catalogue& catalogue, std::string& error);
