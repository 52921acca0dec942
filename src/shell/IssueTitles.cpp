/*
 * Converts between the titles file and a list with one title per record the menus show. Reading
 * loads the file into a fixed buffer and passes it to the parser, which collects the titles in a
 * list of its own and hands them over only when the whole file has passed. Parser and writer both
 * count positions through ContentMenuRecords, so changing that table moves the titles in the list
 * and changes which lines a file must have.
 */
#include "shell/IssueTitles.h"

#include "pc/Platform.h"

namespace {

constexpr char LineFeed = '\n';
constexpr char CarriageReturn = '\r';
// The codes below a blank are the control characters: the console would sound the bell or
// move the cursor for some of them while it draws a menu, so no title holds any of them.
constexpr uint8_t FirstPrintable = 0x20;

// The record number at the start of `text`, its digits taken off; -1 when there is none.
// Three digits are enough for any record of an archive.
int TakeRecordNumber(std::string_view& text) {
  constexpr size_t MaxDigits = 3;
  size_t digits = 0;
  int number = 0;
  // Up to four digits are read so that a fourth is noticed: "1234" is refused instead of being
  // taken as 123 with "4" left over.
  while (digits < text.size() && digits < MaxDigits + 1 && text[digits] >= '0' && text[digits] <= '9') {
    number = number * 10 + (text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits > MaxDigits) return -1;
  text.remove_prefix(digits);
  return number;
}

}  // namespace

size_t FindControlCharacter(std::string_view title) {
  for (size_t i = 0; i < title.size(); ++i) {
    // The cast matters where char is signed: the code page 437 characters from 80h up would be
    // negative and count as control characters.
    if (uint8_t(title[i]) < FirstPrintable) return i;
  }
  return title.npos;
}

// The counts of the menus passed over are added up in `first`. For article record 5 the first
// menu, records 1 to 3, does not match, so `first` is 3 and the result is 3 + 5 - 4 = 4.
int TitleIndex(std::string_view file, int record) {
  int first = 0;
  for (const MenuRecords& menu : ContentMenuRecords) {
    if (menu.File == file && record >= menu.FirstRecord && record < menu.FirstRecord + menu.Count) {
      return first + record - menu.FirstRecord;
    }
    first += menu.Count;
  }
  return -1;
}

bool ParseIssueTitles(std::string_view bytes, IssueTitleList& titles, std::string* fault) {
  auto fail = [&](int line, const std::string& what) {
    if (fault != nullptr) *fault = (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + what;
    return false;
  };
  if (bytes.size() > TitlesFileLimit) {
    return fail(0, std::to_string(bytes.size()) + " bytes; a titles file is at most " +
                       std::to_string(TitlesFileLimit));
  }
  // The loop below takes each line off together with its line feed, so a last line without one
  // would make it remove a byte more than is left.
  if (!bytes.empty() && bytes.back() != LineFeed) return fail(0, "the last line has no line end");
  IssueTitleList read;
  std::array<bool, TitledRecords> seen{};
  int lineNumber = 0;
  while (!bytes.empty()) {
    ++lineNumber;
    std::string_view line = bytes.substr(0, bytes.find(LineFeed));
    bytes.remove_prefix(line.size() + 1);
    if (!line.empty() && line.back() == CarriageReturn) line.remove_suffix(1);
    if (lineNumber == 1) {
      if (line != TitlesHeader) return fail(1, "not \"" + std::string(TitlesHeader) + "\"");
      continue;
    }
    const size_t blank = line.find(' ');
    if (blank == line.npos) return fail(lineNumber, "expected FILE RECORD TITLE");
    const std::string_view file = line.substr(0, blank);
    std::string_view rest = line.substr(blank + 1);
    const int record = TakeRecordNumber(rest);
    // After the number comes the end of the line or a blank; "12x" is refused here.
    if (record < 0 || (!rest.empty() && rest[0] != ' ')) return fail(lineNumber, "expected a record number after the file");
    const int index = TitleIndex(file, record);
    if (index < 0) {
      return fail(lineNumber, std::string(file) + " record " + std::to_string(record) + " is in no menu");
    }
    if (seen[size_t(index)]) {
      return fail(lineNumber, std::string(file) + " record " + std::to_string(record) + " is titled twice");
    }
    // Just one blank is the separator; further ones belong to the title.
    if (!rest.empty()) rest.remove_prefix(1);
    if (rest.size() > size_t(TitleCapacity)) {
      return fail(lineNumber, "the title is " + std::to_string(rest.size()) + " characters; at most " +
                                  std::to_string(TitleCapacity));
    }
    // The position is reported counting from 1 and the code as two hex digits, so a bell as the
    // first character reads "07h" and "character 1".
    if (const size_t at = FindControlCharacter(rest); at != rest.npos) {
      constexpr char Hex[] = "0123456789ABCDEF";
      const uint8_t code = uint8_t(rest[at]);
      return fail(lineNumber, std::string("the title holds ") + Hex[code >> 4] + Hex[code & 0xF] +
                                  "h, a control character, at character " + std::to_string(at + 1));
    }
    seen[size_t(index)] = true;
    read[size_t(index)] = rest;
  }
  if (lineNumber == 0) return fail(0, "empty");
  // Unknown and repeated records were refused above, so what can still be wrong is a record
  // without a line. The first one in menu order is named.
  int first = 0;
  for (const MenuRecords& menu : ContentMenuRecords) {
    for (int r = 0; r < menu.Count; ++r) {
      if (!seen[size_t(first + r)]) {
        return fail(0, "no title for " + std::string(menu.File) + " record " + std::to_string(menu.FirstRecord + r));
      }
    }
    first += menu.Count;
  }
  // Nothing was written to `titles` before this point, so the caller keeps its old titles after
  // any fault.
  titles = read;
  return true;
}

std::string FormatIssueTitles(const IssueTitleList& titles) {
  std::string out = std::string(TitlesHeader) + CarriageReturn + LineFeed;
  int first = 0;
  for (const MenuRecords& menu : ContentMenuRecords) {
    for (int r = 0; r < menu.Count; ++r) {
      out += std::string(menu.File) + ' ' + std::to_string(menu.FirstRecord + r);
      const std::string_view title = titles[size_t(first + r)];
      // An empty title leaves out the separating blank too; the parser reads such a line back as
      // an empty title.
      if (!title.empty()) out += ' ' + std::string(title);
      out += CarriageReturn;
      out += LineFeed;
    }
    first += menu.Count;
  }
  return out;
}

bool ReadIssueTitles(IssueTitleList& titles) {
  DataFile file;
  if (file.Open(TitlesFileName) != IoOk) return false;
  // One byte past the limit tells a file that is too long from one that just fits.
  std::array<char, TitlesFileLimit + 1> buffer{};
  uint32_t got = 0;
  const bool read = file.ReadSome(buffer.data(), uint32_t(buffer.size()), got) == IoOk;
  file.Close();
  // The file is closed by now whether or not the read worked. A file over the limit fills the
  // extra byte and is refused by the parser's size check.
  return read && ParseIssueTitles(std::string_view(buffer.data(), got), titles);
}
