/*
 * Reads an issue's catalogue into checked entries, and writes a single title or author back in the
 * form that reads the same. ReadCatalogue loads the text and ParseCatalogue takes it line by line:
 * it splits at the bars, checks the file name and record number, then converts title and author to
 * code page 437. The split comes before escapes are resolved, which is how an escaped bar can
 * stand inside a title. The first bad line ends the reading, and the caller's catalogue changes
 * only when the whole text is good.
 */
#include "issuelib/Catalogue.h"

#include <cstdio>
#include <sstream>

#include "issuelib/InputFile.h"
#include "texttables/IssueFileNames.h"
#include "texttables/Cp437.h"

namespace {

// Counted in code page 437 bytes once escapes are resolved, so `\x7C` fills one place of the 25
// and not four.
constexpr size_t FieldCapacity = 25;

// The escape form of a field: a backslash, an x and two hex digits, for one code.
constexpr char EscapeMark = '\\';
constexpr char EscapeKind = 'x';
constexpr size_t EscapeLength = 4;
constexpr char FieldSeparator = '|';

// The carriage return counts as a blank, so files with CRLF line ends read alike. An all-blank
// string has to leave early, as substr throws on a start of npos.
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Empty fields are kept: `a||b` gives three, the middle one empty. A line with three bars
// therefore has four fields whatever stands between them.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t bar; (bar = line.find(FieldSeparator, start)) != std::string::npos; start = bar + 1) {
    fields.push_back(Trim(line.substr(start, bar - start)));
  }
  fields.push_back(Trim(line.substr(start)));
  return fields;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The code that `\xHH` at `at` stands for, or -1 where no such form begins.
int EscapedCode(std::string_view text, size_t at) {
  // The length is tested first, which keeps the reads up to at + 3 inside the text.
  if (at + EscapeLength > text.size() || text[at] != EscapeMark || text[at + 1] != EscapeKind) return -1;
  const int high = HexValue(text[at + 2]), low = HexValue(text[at + 3]);
  // For `\x7C` this is 7 * 16 + 12 = 124, the bar.
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// A field's UTF-8 in code page 437, its escapes taken as the codes they stand for. Each
// character of an escape is ASCII, which is itself in code page 437.
bool ReadField(std::string_view utf8, std::string& cp437, std::string& error) {
  // The glyphs are converted first and the escapes resolved after, because an escape may give a
  // byte such as FF that is not valid UTF-8.
  std::string glyphs, out;
  if (!Utf8ToCp437(utf8, glyphs, error)) return false;
  for (size_t at = 0; at < glyphs.size();) {
    if (const int code = EscapedCode(glyphs, at); code >= 0) {
      out += char(code);
      // Stepping over the whole form means its result is not read again: `\x5Cx41` gives the four
      // characters `\x41`, not an A.
      at += EscapeLength;
    } else {
      out += glyphs[at++];
    }
  }
  cp437 = std::move(out);
  return true;
}

}  // namespace

std::string CatalogueField(std::string_view cp437) {
  std::string out;
  // Both are npos for a field of blanks alone, and then each blank is escaped.
  const size_t first = cp437.find_first_not_of(' '), last = cp437.find_last_not_of(' ');
  for (size_t i = 0; i < cp437.size(); ++i) {
    const uint8_t code = uint8_t(cp437[i]);
    const bool trimmed = code == ' ' && (first == cp437.npos || i < first || i > last);
    // Of text that looks like an escape only the backslash is rewritten: `\x41` becomes `\x5Cx41`.
    if (code == 0 || code == FieldSeparator || trimmed || EscapedCode(cp437, i) >= 0) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(code));
      out += escaped;
    } else {
      AppendCp437AsUtf8(out, code);
    }
  }
  return out;
}

// The pointer leads into Entries, so adding an entry may invalidate it.
const CatalogueEntry* Catalogue::Find(const std::string& file, int record) const {
  for (const CatalogueEntry& e : Entries) {
    if (e.File == file && e.Record == record) return &e;
  }
  return nullptr;
}

bool ParseCatalogue(const std::string& text, Catalogue& catalogue, std::string& error) {
  std::istringstream in(text);
  int lineNumber = 0;
  Catalogue result;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    const std::string trimmed = Trim(line);
    // A # opens a comment only at the start of a line; further on it belongs to its field.
    if (trimmed.empty() || trimmed[0] == '#') continue;
    auto fail = [&](const std::string& what) {
      error = "catalogue line " + std::to_string(lineNumber) + ": " + what;
      return false;
    };
    const std::vector<std::string> fields = Split(trimmed);
    if (fields.size() != 4) return fail("expected FILE RECORD | TITLE | AUTHOR | SOURCE");
    std::istringstream head(fields[0]);
    CatalogueEntry entry;
    std::string extra;
    // The second read has to fail: it catches a third word, and also the rest of a number such as
    // `4x`.
    if (!(head >> entry.File >> entry.Record) || (head >> extra)) return fail("expected FILE RECORD before the first |");
    const bool archive = entry.File == ArticleFileName || entry.File == AnsiFileName || entry.File == PictureFileName;
    const bool single = entry.File == IntroFileName || entry.File == PaletteFileName || entry.File == ModuleFileName;
    if (!archive && !single) {
      std::string known;
      for (std::string_view name : IssueFileNames) {
        known += (known.empty() ? "" : name == IssueFileNames.back() ? " or " : ", ") + std::string(name);
      }
      return fail("unknown file \"" + entry.File + "\" (" + known + ")");
    }
    if (entry.Record < 0 || entry.Record >= MaxArchiveRecords) return fail("record numbers go from 0 to 255");
    if (single && entry.Record != 0) return fail(entry.File + " is one file, record 0");
    // The search covers the entries taken so far, so the later of two equal lines is the one
    // reported.
    if (result.Find(entry.File, entry.Record)) return fail(entry.File + " record " + std::to_string(entry.Record) + " is listed twice");
    for (auto [field, out] : {std::pair{&fields[1], &entry.Title}, {&fields[2], &entry.Author}}) {
      std::string why;
      if (!ReadField(*field, *out, why)) return fail(why);
      // The size is that of the converted text, while the message quotes the field as the
      // catalogue has it.
      if (out->size() > FieldCapacity) return fail("\"" + *field + "\" is longer than 25 characters");
    }
    entry.Source = fields[3];
    entry.Line = lineNumber;
    result.Entries.push_back(entry);
  }
  catalogue = std::move(result);
  return true;
}

bool ReadCatalogue(const std::string& path, Links links, Catalogue& catalogue, std::string& error) {
  std::string text;
  InputFile file;
  if (!file.Open(path, links, MaxTextSourceBytes, "a catalogue", error) || !file.ReadRest(text, error)) {
    error = "cannot read the catalogue " + error;
    // The hint about the folder is left out when the failure concerns a link.
    if (file.Failure() != OpenFailure::Link) {
      error += "; SOURCES must be the folder that holds the issue's catalogue.txt (see man 1 zarph-issue)";
    }
    return false;
  }
  if (!ParseCatalogue(text, catalogue, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}
