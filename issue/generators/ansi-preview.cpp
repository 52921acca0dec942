// ansi-preview DIR [DUMPDIR]: shows the issue's ANSI screens in DIR as the reader shows them
// and checks them. Each file is imported as the issue builder imports it, put into an
// archive, and shown by the reader's own ANSI screen show on the emulated PC, one after the
// other as a reader would pick them from the menu; the screen is printed as text and
// attributes as it stands under the "Hit a Key" prompt, and written to DUMPDIR/screenN.txt
// (with screenN.png when the headless host renders its dumps).
//
// The checks: the file is what ansi-screens writes today; it fits a record; drawn line by
// line from its record it never scrolls the screen or writes in row 25; it draws the same as
// the whole file drawn in one go, so cutting its long rows changed nothing; and the shown
// screen is the intended picture, cell by cell.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ansi/Ansi.h"
#include "ansi/Issue.h"
#include "issuelib/AnsiImport.h"
#include "issuelib/IssueFormats.h"
#include "texttables/Cp437.h"
#include "pc/Machine.h"
#include "display/ScreenDump.h"
#include "hosts/headless/HeadlessHost.h"
#include "viewers/AnsiShow.h"

namespace {

constexpr uint8_t Sentinel = 0x04;  // fills row 25 while a screen draws, to catch a scroll
constexpr int ShowSpacingMs = 20000;  // the key that ends one show, long after its drawing

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct Finding {
  int Record;
  std::string Text;
};
std::vector<Finding> Findings;

void Report(int record, const std::string& text) { Findings.push_back({record, text}); }

// A fresh machine on the headless host, as the tests set one up; `script` presses the keys.
std::unique_ptr<HeadlessHost> StartMachine(const std::string& script, const std::string& dumpDirectory) {
  HeadlessOptions options;
  options.DumpDirectory = dumpDirectory;
  options.MaxTimeMs = int64_t(ShowSpacingMs) * (art::ScreenRecords + 2);
  std::string error;
  if (!ParseKeyScript(script, 1000, options.Script, error)) throw std::runtime_error(error);
  options.Script.EndMs = 1'000'000'000;
  auto host = std::make_unique<HeadlessHost>(std::move(options));
  AttachHost(host.get());
  ResetMachine();
  AnsiInit();
  return host;
}

art::Cell ScreenCell(int column, int row) {
  const uint16_t offset = uint16_t(((row - 1) * TextColumns + column - 1) * 2);
  return art::Cell{Mem(TextSegment, offset), Mem(TextSegment, uint16_t(offset + 1))};
}

std::vector<art::Cell> ScreenCells() {
  std::vector<art::Cell> cells;
  for (int row = 1; row <= TextRows; ++row) {
    for (int column = 1; column <= TextColumns; ++column) cells.push_back(ScreenCell(column, row));
  }
  return cells;
}

// The record's lines drawn as the show draws them, with row 25 watched.
std::vector<art::Cell> DrawAsTheShow(int record, const std::vector<std::string>& lines) {
  auto host = StartMachine("", "/tmp");
  WriteText("Loading...");
  WriteLineEnd();
  for (int column = 1; column <= TextColumns; ++column) {
    Mem(TextSegment, uint16_t(((TextRows - 1) * TextColumns + column - 1) * 2)) = Sentinel;
  }
  int number = 0;
  for (const std::string& line : lines) {
    ++number;
    AnsiWrite(line);
    if (CursorRow() == TextRows) Report(record, "line " + std::to_string(number) + " ends on row 25: the line end scrolls");
    WriteLineEnd();
  }
  for (int column = 1; column <= TextColumns; ++column) {
    const art::Cell cell = ScreenCell(column, TextRows);
    if (cell.Char != Sentinel || cell.Attribute != 0x07) {
      Report(record, "row 25 was written or the screen scrolled (column " + std::to_string(column) + ")");
      break;
    }
  }
  std::vector<art::Cell> cells = ScreenCells();
  AttachHost(nullptr);
  return cells;
}

// The whole file through the interpreter, its line ends included, as a viewer of .ans files
// would draw it.
std::vector<art::Cell> DrawWholeFile(const std::string& bytes) {
  auto host = StartMachine("", "/tmp");
  for (char c : bytes) AnsiWriteChar(c);
  std::vector<art::Cell> cells = ScreenCells();
  AttachHost(nullptr);
  return cells;
}

void CompareRows(int record, const std::vector<art::Cell>& a, const std::vector<art::Cell>& b, const char* what) {
  for (int row = 1; row <= art::Rows; ++row) {
    for (int column = 1; column <= art::Columns; ++column) {
      const size_t i = size_t((row - 1) * TextColumns + column - 1);
      if (!art::LooksSame(a[i], b[i])) {
        Report(record, std::string(what) + " differ first at column " + std::to_string(column) + ", row " +
                           std::to_string(row));
        return;
      }
    }
  }
}

// The escape sequences of a file, as "final character" or "m" with its parameter.
std::set<std::string> CodesUsed(const std::string& bytes) {
  std::set<std::string> codes;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != '\x1b' || bytes[i + 1] != '[') continue;
    size_t end = i + 2;
    while (end < bytes.size() && (std::isdigit(uint8_t(bytes[end])) || bytes[end] == ';')) ++end;
    const std::string params = bytes.substr(i + 2, end - i - 2);
    const char final = end < bytes.size() ? bytes[end] : '?';
    if (final == 'm') {
      std::stringstream in(params);
      for (std::string p; std::getline(in, p, ';');) codes.insert("m" + p);
    } else if (final == 'J' || final == 'K') {
      codes.insert(params + final);
    } else {
      codes.insert(std::string(1, final));
    }
    i = end;
  }
  return codes;
}

// The cells of a screen dump: its text rows in UTF-8 back to code page 437, and the
// attribute rows in hexadecimal.
std::vector<art::Cell> DumpCells(const std::string& dump) {
  std::vector<art::Cell> cells;
  std::istringstream in(dump);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const auto text = std::find(lines.begin(), lines.end(), "text");
  const auto attributes = std::find(lines.begin(), lines.end(), "attributes");
  if (lines.end() - text < TextRows + 1 || lines.end() - attributes < TextRows + 1) return cells;
  for (int row = 0; row < TextRows; ++row) {
    std::string cp437, error;
    if (!Utf8ToCp437(text[row + 1], cp437, error)) return {};
    const std::string& hex = attributes[row + 1];
    for (int column = 0; column < TextColumns && size_t(column) < cp437.size(); ++column) {
      cells.push_back({uint8_t(cp437[size_t(column)]), uint8_t(std::stoi(hex.substr(size_t(column) * 2, 2), nullptr, 16))});
    }
  }
  if (cells.size() != size_t(TextColumns * TextRows)) cells.clear();
  return cells;
}

// Row 25 under the prompt: blanks, and the prompt from column 34.
void CheckPromptRow(int record, const std::vector<art::Cell>& cells) {
  const std::string prompt = "\xFA\xFA\xFA Hit a Key \xFA\xFA\xFA";
  for (int column = 1; column <= TextColumns; ++column) {
    const art::Cell cell = cells[size_t((TextRows - 1) * TextColumns + column - 1)];
    const bool inPrompt = column >= 34 && column < 34 + int(prompt.size());
    const uint8_t expected = inPrompt ? uint8_t(prompt[size_t(column - 34)]) : art::Blank;
    if (cell.Char != expected || (!inPrompt && art::BackgroundOf(cell.Attribute) != Black)) {
      Report(record, "row 25 holds more than the prompt (column " + std::to_string(column) + ")");
      return;
    }
  }
}

std::string DumpSection(const std::string& dump) {
  const size_t text = dump.find("\ntext\n");
  return text == std::string::npos ? dump : dump.substr(text + 1);
}

std::vector<art::Cell> PictureCells(const art::Canvas& picture) {
  std::vector<art::Cell> cells;
  for (int row = 1; row <= art::Rows; ++row) {
    for (int column = 1; column <= art::Columns; ++column) cells.push_back(picture.At(column, row));
  }
  return cells;
}

std::string FileName(int record) { return std::string(art::ScreenFiles[size_t(record)]); }

// Checks one file on its own and gives the record the issue builder would make of it.
std::vector<uint8_t> CheckFile(const std::filesystem::path& dir, int record) {
  const std::string bytes = ReadFile(dir / art::ScreenFiles[size_t(record)]);
  const art::ScreenArt intended = art::MakeScreen(record);
  if (bytes != intended.Bytes) Report(record, "the file is not what ansi-screens writes now");
  std::vector<std::string> lines;
  std::string error;
  if (!ImportAnsi(bytes, lines, error)) Report(record, error);
  const std::vector<art::Cell> shown = DrawAsTheShow(record, lines);
  CompareRows(record, shown, DrawWholeFile(bytes), "the record's lines and the whole file");
  CompareRows(record, shown, PictureCells(intended.Picture), "the screen and the intended picture");
  std::string codes;
  for (const std::string& code : CodesUsed(bytes)) codes += " " + code;
  std::printf("%-13s %-21s %5zu bytes %3zu lines; codes%s\n", FileName(record).c_str(),
              std::string(art::ScreenTitles[size_t(record)]).c_str(), bytes.size(), lines.size(), codes.c_str());
  return EncodeContentRecord(art::ScreenTitles[size_t(record)], "The editors", lines);
}

// Every screen in one run of the reader's show, records 1 to 9 and then 0, each ended by a
// key long after it is drawn, with a dump just before the key.
void ShowAll(const std::string& scratch) {
  std::string script;
  for (int k = 1; k <= art::ScreenRecords; ++k) {
    script += "@" + std::to_string(k * ShowSpacingMs) + " dump:show" + std::to_string(k % art::ScreenRecords) + " x ";
  }
  auto host = StartMachine(script, scratch);
  SetDataDirectory(scratch);
  for (int k = 1; k <= art::ScreenRecords; ++k) {
    SetWindow(1, 1, TextColumns, TextRows);
    TextAttribute = 0x07;
    ClearWindow();
    MoveCursor(1, 20);  // where the menu bar leaves the cursor
    ShowAnsiScreen(uint8_t(k % art::ScreenRecords));
  }
  AttachHost(nullptr);
}

// Checks and prints what the show left on the screen; copies the dump, and the picture the
// headless host may have rendered beside it, to `dumpDir` when one is given.
void ReportShow(const std::string& scratch, int record, const std::string& dumpDir) {
  const std::string base = scratch + "/show" + std::to_string(record);
  const std::string dump = ReadFile(base + ".txt");
  const std::vector<art::Cell> shown = DumpCells(dump);
  if (shown.empty()) {
    Report(record, "the reader's show left no readable dump");
  } else {
    CompareRows(record, shown, PictureCells(art::MakeScreen(record).Picture), "the reader's show and the intended picture");
    CheckPromptRow(record, shown);
  }
  std::printf("\n== %s: %s\n%s", FileName(record).c_str(), std::string(art::ScreenTitles[size_t(record)]).c_str(),
              DumpSection(dump).c_str());
  if (dumpDir.empty()) return;
  const std::string out = (std::filesystem::path(dumpDir) / ("screen" + std::to_string(record))).string();
  std::filesystem::create_directories(dumpDir);
  std::ofstream(out + ".txt") << dump;
  if (std::filesystem::exists(base + ".png")) {
    std::filesystem::copy_file(base + ".png", out + ".png", std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: ansi-preview DIR [DUMPDIR]\n");
    return 2;
  }
  const std::string scratch = "/tmp/ansi-preview-" + std::to_string(getpid());
  std::filesystem::create_directories(scratch);
  int status = 0;
  try {
    std::vector<uint8_t> archive;
    for (int record = 0; record < art::ScreenRecords; ++record) {
      const std::vector<uint8_t> encoded = CheckFile(argv[1], record);
      archive.insert(archive.end(), encoded.begin(), encoded.end());
    }
    std::ofstream(scratch + "/ZARPH.ADF", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
    ShowAll(scratch);
    for (int record = 0; record < art::ScreenRecords; ++record) ReportShow(scratch, record, argc == 3 ? argv[2] : "");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ansi-preview: %s\n", e.what());
    status = 1;
  } catch (const ProgramExit& exit) {
    std::fprintf(stderr, "ansi-preview: the reader ended with code %d\n", exit.Code);
    status = 1;
  }
  std::filesystem::remove_all(scratch);
  std::fflush(stdout);
  for (const Finding& finding : Findings) std::fprintf(stderr, "%s: %s\n", FileName(finding.Record).c_str(), finding.Text.c_str());
  if (status != 0 || !Findings.empty()) return 1;
  std::fprintf(stderr, "all %d screens check out\n", art::ScreenRecords);
  return 0;
}
