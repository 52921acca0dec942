#include "issuelib/AnsiImport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "issuelib/AnsiEncoder.h"
#include "support/TestFiles.h"

namespace {

// The first cell, counted row by row, where two screens differ, as "column X, row Y".
std::string Difference(const TextScreen& a, const TextScreen& b) {
  for (int cell = 0; cell < TextScreenBytes; cell += 2) {
    if (a[size_t(cell)] != b[size_t(cell)] || a[size_t(cell + 1)] != b[size_t(cell + 1)]) {
      return "column " + std::to_string(cell / 2 % TextColumns + 1) + ", row " + std::to_string(cell / 2 / TextColumns + 1);
    }
  }
  return {};
}

size_t Bytes(const std::vector<std::string>& lines) {
  size_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size();
  return bytes;
}

std::string Sauce(uint8_t flags, uint16_t width, std::string_view font) {
  std::string sauce(128, '\0');
  sauce.replace(0, 7, "SAUCE00");
  sauce[94] = 1;  // character art
  sauce[95] = 1;  // ANSi
  sauce[96] = char(width & 0xFF);
  sauce[97] = char(width >> 8);
  sauce[105] = char(flags);
  sauce.replace(106, font.size(), font);
  return sauce;
}

bool Mentions(const std::vector<std::string>& warnings, std::string_view text) {
  for (const std::string& w : warnings) {
    if (w.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// Every real file of the corpus: imported, and its show leaves on the screen, cell for
// cell in character and attribute, what the whole file draws on a cleared screen.
TEST(AnsiImport, EveryCorpusFileShowsAsItDraws) {
  int imported = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ZARPH_CORPUS "/ansi")) {
    const std::string name = entry.path().filename().string();
    const std::string file = ReadWholeFile(entry.path().string());
    std::vector<std::string> lines, warnings;
    std::string error;
    ASSERT_TRUE(ImportAnsi(file, lines, warnings, error)) << name << ": " << error;
    EXPECT_LE(lines.size(), size_t(LineSlots)) << name;
    for (const std::string& line : lines) EXPECT_LE(line.size(), size_t(LineCapacity)) << name;
    EXPECT_EQ(Difference(ShowAnsiLines(lines), DrawAnsiFile(file)), "") << name;
    std::printf("%-40s %3zu lines %5zu bytes %zu warnings\n", name.c_str(), lines.size(), Bytes(lines), warnings.size());
    ++imported;
  }
  EXPECT_GE(imported, 14);
}

// A long row with a background set when it is cut drew bars the art never had, and the
// end mark of art without SAUCE was drawn as a glyph with whatever came after it.
TEST(AnsiImport, NothingIsAddedToWhatTheFileDraws) {
  struct Case {
    const char* Name;
    std::string File;
  };
  std::string bars;
  for (int row = 0; row < 25; ++row) {
    for (int i = 0; i < 80; ++i) bars += "\x1b[4" + std::to_string(i % 8) + "m\x1b[3" + std::to_string(7 - i % 8) + "m#";
    bars += "\r\n";
  }
  const Case cases[] = {
      {"rows cut with a background set, ending on the last row", bars},
      {"an end mark with text after it", "\x1b[44mA\x1b[0m\r\n\x1a" "after the mark"},
      {"LF alone as line ends", "one\ntwo\n\x1b[31mthree"},
      {"no clear: the art starts at the top", "\x1b[1;33mtop row"},
      {"the bottom right cell erased in colour", "\x1b[25;1H\x1b[41m\x1b[K"},
      {"glyphs that start sequences, written out of broken ones", "\x1b\x1b\x1b\x0c\x1b[5;31mblink"},
      {"a sequence left open at the end", "abc\x1b[3"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    std::string error;
    ASSERT_TRUE(ImportAnsi(c.File, lines, error)) << c.Name << ": " << error;
    EXPECT_EQ(Difference(ShowAnsiLines(lines), DrawAnsiFile(c.File)), "") << c.Name;
    const TextScreen drawn = DrawAnsiFile(c.File);
    EXPECT_NE(drawn[0], '\x1a') << c.Name;
  }
  const TextScreen mark = DrawAnsiFile("A\x1a" "BCD");
  EXPECT_EQ(mark[2], ' ') << "nothing after the end mark is drawn";
}

// A full screen with new colours in every cell fits the record, and the encoder's lines
// never scroll the screen nor hold a line end the export would split.
TEST(AnsiImport, AFullScreenOfChangingColoursFits) {
  TextScreen screen;
  for (int cell = 0; cell < TextScreenBytes; cell += 2) {
    screen[size_t(cell)] = uint8_t('A' + cell / 2 % 26);
    screen[size_t(cell + 1)] = uint8_t(cell / 2 * 37 % 256 & 0x77);  // a new foreground and background
  }
  screen[TextScreenBytes - 2] = ' ';  // the console cannot leave a character in the corner
  const std::vector<std::string> lines = EncodeScreen(screen);
  EXPECT_LE(lines.size(), size_t(LineSlots));
  EXPECT_EQ(Difference(ShowAnsiLines(lines), screen), "");
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), size_t(LineCapacity));
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
  }
}

// A screen the show already draws as the file does keeps its own lines, so an exported
// screen builds back byte for byte.
TEST(AnsiImport, AScreenThatShowsExactlyKeepsItsLines) {
  const std::string file = "\x1b[2J\x1b[0m\x1b[1;31mred\r\n\x1b[44m  blue  \r\n";
  std::vector<std::string> lines, again;
  std::string error;
  ASSERT_TRUE(ImportAnsi(file, lines, error)) << error;
  EXPECT_EQ(lines, (std::vector<std::string>{"\x1b[2J\x1b[0m\x1b[1;31mred", "\x1b[44m  blue  "}));
  ContentRecord record;
  for (size_t i = 0; i < lines.size(); ++i) record.Lines[i] = lines[i];
  record.LineCount = int16_t(lines.size());
  ASSERT_TRUE(ImportAnsi(ExportAnsi(record), again, error)) << error;
  EXPECT_EQ(again, lines);
}

TEST(AnsiImport, WarningsSayWhatTheReaderWillDo) {
  struct Case {
    const char* Name;
    std::string File;
    const char* Warning;  // nullptr: no warning at all
  };
  std::string tall;
  for (int row = 1; row <= 30; ++row) tall += "row " + std::to_string(row) + "\r\n";
  const Case cases[] = {
      {"plain art", "\x1b[2Jhello\r\n", nullptr},
      {"taller than the screen", tall, "scrolls 6 rows"},
      {"iCE colours", "\x1b[44;5m bright \x1a" + Sauce(0x01, 80, "IBM VGA"), "will blink"},
      {"iCE flag without a bright background", "plain\x1a" + Sauce(0x01, 80, "IBM VGA"), nullptr},
      {"another font", "x\x1a" + Sauce(0, 80, "Amiga Topaz 1"), "\"Amiga Topaz 1\", which is ignored"},
      {"another width", "x\x1a" + Sauce(0, 132, ""), "width of 132 columns"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines, warnings;
    std::string error;
    ASSERT_TRUE(ImportAnsi(c.File, lines, warnings, error)) << c.Name << ": " << error;
    if (c.Warning == nullptr) {
      EXPECT_TRUE(warnings.empty()) << c.Name << ": " << (warnings.empty() ? "" : warnings[0]);
    } else {
      EXPECT_TRUE(Mentions(warnings, c.Warning)) << c.Name;
    }
  }
}

TEST(AnsiImport, ScreenRecordNotesSayWhatTheShowDoes) {
  struct Case {
    const char* Name;
    std::vector<std::string> Lines;
    const char* Note;
  };
  std::vector<std::string> tall(30, "row");
  const Case cases[] = {
      {"clears first", {"\x1b[2Jart"}, nullptr},
      {"never clears", {"art"}, "Loading..."},
      {"scrolls", tall, "scrolls the screen 7 rows"},
  };
  for (const Case& c : cases) {
    ContentRecord record;
    for (size_t i = 0; i < c.Lines.size(); ++i) record.Lines[i] = c.Lines[i];
    record.LineCount = int16_t(c.Lines.size());
    const std::vector<std::string> notes = ScreenRecordNotes(record);
    if (c.Note == nullptr) {
      EXPECT_TRUE(notes.empty()) << c.Name << ": " << (notes.empty() ? "" : notes[0]);
    } else {
      EXPECT_TRUE(Mentions(notes, c.Note)) << c.Name;
    }
  }
}
