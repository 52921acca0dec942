#include "issuelib/Catalogue.h"

#include <sstream>

#include "issuelib/InputFile.h"
#include "texttables/Cp437.h"

namespace {

constexpr size_t FieldCapacity = 25;

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1) {
    fields.push_back(Trim(line.substr(start, bar - start)));
  }
  fields.push_back(Trim(line.substr(start)));
  return fields;
}

}  // namespace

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
    if (!(head >> entry.File >> entry.Record) || (head >> extra)) return fail("expected FILE RECORD before the first |");
    const bool archive = entry.File == "ZARPH.TDF" || entry.File == "ZARPH.ADF" || entry.File == "ZARPH.VDF";
    const bool single = entry.File == "ZARPH.001" || entry.File == "ZARPH.002" || entry.File == "ZARPH.003";
    if (!archive && !single) {
      return fail("unknown file \"" + entry.File + "\" (ZARPH.TDF, ZARPH.ADF, ZARPH.VDF, ZARPH.001, ZARPH.002 or ZARPH.003)");
    }
    if (entry.Record < 0 || entry.Record >= MaxArchiveRecords) return fail("record numbers go from 0 to 255");
    if (single && entry.Record != 0) return fail(entry.File + " is one file, record 0");
    if (result.Find(entry.File, entry.Record)) return fail(entry.File + " record " + std::to_string(entry.Record) + " is listed twice");
    for (auto [field, out] : {std::pair{&fields[1], &entry.Title}, {&fields[2], &entry.Author}}) {
      std::string why;
      if (!Utf8ToCp437(*field, *out, why)) return fail(why);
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
