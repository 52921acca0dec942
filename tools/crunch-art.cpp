// crunch-art: turns a text picture of screen rows (see ExitLogo.txt) into the run-length
// encoded stream that the program decodes onto its text screen, padded to the exact size
// the picture asks for, and writes it out as C++ source.
//
// Stream codes: 0-15 set the foreground, 16-23 the background (and clear blink), 24 steps
// to the next row, 25 k writes k + 1 blanks, 26 k c writes k + 1 times c, and 27-255 are
// characters. The codes 27-31 are never put in the stream, not even as run lengths, and a
// character below 32 is written as a run of one.
//
// usage: crunch-art PICTURE OUTPUT.cpp SYMBOL
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "texttables/Cp437.h"

namespace {

constexpr int Columns = 80, Rows = 25;
constexpr uint8_t LineStep = 24, BlankRun = 25, CharRun = 26;
constexpr int MaxRun = 256;

struct Cell {
  uint8_t Character, Attribute;
};

struct Picture {
  int FirstRow = 1;
  size_t Size = 0;
  std::vector<std::vector<Cell>> Rows;
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "crunch-art: %s\n", message.c_str());
  std::exit(1);
}

Picture ReadPicture(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot read " + path);
  Picture picture;
  uint8_t legend[256] = {};
  bool known[256] = {};
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "legend") {
      std::string letter, hex;
      words >> letter >> hex;
      legend[uint8_t(letter[0])] = uint8_t(std::stoi(hex, nullptr, 16));
      known[uint8_t(letter[0])] = true;
    } else if (word == "first-row") {
      words >> picture.FirstRow;
    } else if (word == "size") {
      words >> picture.Size;
    } else {
      lines.push_back(line);
    }
  }
  if (lines.size() % 2 != 0) Fail("every row needs a line of characters and a line of colours");
  for (size_t i = 0; i < lines.size(); i += 2) {
    std::string characters, error;
    if (!Utf8ToCp437(lines[i], characters, error)) Fail("row " + std::to_string(i / 2 + 1) + ": " + error);
    const std::string& colours = lines[i + 1];
    if (characters.size() != colours.size()) {
      Fail("row " + std::to_string(i / 2 + 1) + ": " + std::to_string(characters.size()) + " characters but " +
           std::to_string(colours.size()) + " colours");
    }
    std::vector<Cell> row;
    for (size_t c = 0; c < characters.size(); ++c) {
      if (!known[uint8_t(colours[c])]) Fail(std::string("unknown colour letter '") + colours[c] + "'");
      const uint8_t ch = uint8_t(characters[c]);
      if (ch >= 27 && ch <= 31) Fail("characters 27 to 31 cannot stand in the stream");
      row.push_back({ch, legend[uint8_t(colours[c])]});
    }
    picture.Rows.push_back(row);
  }
  return picture;
}

// One run of equal cells, as the stream will hold it.
struct Token {
  Cell What;
  int Count;      // cells
  bool AsRun;     // a run code, or plain characters
};

void AddRun(std::vector<Token>& tokens, Cell cell, int count) {
  while (count > 0) {
    int n = std::min(count, MaxRun);
    // A run length byte of 27 to 31 is avoided: such runs are cut short by a few cells.
    if (n - 1 >= 27 && n - 1 <= 31) n = 27;
    const bool blank = cell.Character == ' ';
    const bool run = cell.Character < 32 || (blank ? n >= 3 : n >= 4);
    tokens.push_back({cell, n, run});
    count -= n;
  }
}


std::vector<uint8_t> Encode(const std::vector<std::vector<Token>>& rows, int firstRow) {
  std::vector<uint8_t> out;
  uint8_t attribute = 0;
  for (int r = 1; r < firstRow; ++r) out.push_back(LineStep);
  for (const auto& row : rows) {
    for (const Token& t : row) {
      if ((t.What.Attribute & 0xF0) != (attribute & 0xF0)) {
        out.push_back(uint8_t(16 + (t.What.Attribute >> 4)));
        attribute = uint8_t((attribute & 0x0F) | (t.What.Attribute & 0xF0));
      }
      if ((t.What.Attribute & 0x0F) != (attribute & 0x0F)) {
        out.push_back(t.What.Attribute & 0x0F);
        attribute = t.What.Attribute;
      }
      if (t.AsRun && t.What.Character == ' ') {
        out.insert(out.end(), {BlankRun, uint8_t(t.Count - 1)});
      } else if (t.AsRun) {
        out.insert(out.end(), {CharRun, uint8_t(t.Count - 1), t.What.Character});
      } else {
        out.insert(out.end(), size_t(t.Count), t.What.Character);
      }
    }
    out.push_back(LineStep);
  }
  for (int r = firstRow + int(rows.size()); r <= Rows; ++r) out.push_back(LineStep);
  return out;
}

// Lengthens the stream one byte at a time by writing the last cell of a run as a plain
// character, until it has the size asked for.
void PadTo(std::vector<std::vector<Token>>& rows, size_t size, int firstRow) {
  for (;;) {
    const size_t now = Encode(rows, firstRow).size();
    if (now == size) return;
    if (now > size) Fail("the picture needs " + std::to_string(now) + " bytes, more than " + std::to_string(size));
    bool changed = false;
    for (auto& row : rows) {
      for (size_t i = 0; i < row.size() && !changed; ++i) {
        Token& t = row[i];
        const int minimum = t.What.Character == ' ' ? 3 : 4;
        if (!t.AsRun || t.Count <= minimum || t.What.Character < 32) continue;
        t.Count -= 1;
        row.insert(row.begin() + long(i) + 1, Token{t.What, 1, false});
        changed = true;
      }
      if (changed) break;
    }
    if (!changed) Fail("the picture cannot be padded to " + std::to_string(size) + " bytes");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) Fail("usage: crunch-art PICTURE OUTPUT.cpp SYMBOL");
  const Picture picture = ReadPicture(argv[1]);
  std::vector<std::vector<Token>> rows;
  for (const auto& cells : picture.Rows) {
    if (cells.size() > size_t(Columns)) Fail("a row is wider than the screen");
    std::vector<Token> tokens;
    for (size_t c = 0; c < cells.size();) {
      size_t end = c;
      while (end < cells.size() && cells[end].Character == cells[c].Character &&
             cells[end].Attribute == cells[c].Attribute) {
        ++end;
      }
      AddRun(tokens, cells[c], int(end - c));
      c = end;
    }
    rows.push_back(tokens);
  }
  if (picture.FirstRow - 1 + int(rows.size()) > Rows) Fail("the picture runs past the last row");
  if (picture.Size != 0) PadTo(rows, picture.Size, picture.FirstRow);
  const std::vector<uint8_t> stream = Encode(rows, picture.FirstRow);

  std::ofstream out(argv[2]);
  out << "// Generated by crunch-art from " << std::filesystem::path(argv[1]).filename().string() << "; edit the picture, not this file.\n"
      << "#include \"screens/Screens.h\"\n\n"
      << "const uint8_t " << argv[3] << "[" << stream.size() << "] = {";
  for (size_t i = 0; i < stream.size(); ++i) out << (i % 16 == 0 ? "\n   " : "") << " " << int(stream[i]) << ",";
  out << "\n};\n";
  return out ? 0 : 1;
}
