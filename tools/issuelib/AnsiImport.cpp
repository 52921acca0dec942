#include "issuelib/AnsiImport.h"

#include <algorithm>
#include <array>
#include <memory>

#include "ansi/Ansi.h"
#include "issuelib/AnsiEncoder.h"
#include "issuelib/IssueFormats.h"
#include "issuelib/LittleEndian.h"
#include "issuelib/ScratchHost.h"
#include "pc/Machine.h"
#include "viewers/AnsiShow.h"

namespace {

constexpr size_t SauceSize = 128;
constexpr std::string_view SauceTag = "SAUCE00";
constexpr size_t SauceDataTypeOffset = 94;
constexpr size_t SauceWidthOffset = 96;      // TInfo1: the columns of character art
constexpr size_t SauceCommentsOffset = 104;  // the count of 64-byte comment lines before the record
constexpr size_t SauceFlagsOffset = 105;
constexpr size_t SauceFontOffset = 106;  // TInfoS: the font's name, padded with zeros
constexpr size_t SauceFontSize = 22;
constexpr uint8_t SauceCharacterData = 1;
constexpr uint8_t SauceIceFlag = 0x01;  // bit 7 of an attribute is a bright background, not blink
constexpr size_t CommentLineSize = 64;
constexpr std::string_view CommentTag = "COMNT";
// The names under which SAUCE means the font the reader has: the VGA's 8 x 16 code page 437.
constexpr std::array<std::string_view, 3> ReadersFonts = {"", "IBM VGA", "IBM VGA 437"};

constexpr char EndOfFile = 0x1A;
constexpr char Escape = 0x1B;
constexpr char FormFeed = 0x0C;
constexpr std::string_view CursorUp = "\x1b[A";
constexpr uint8_t BlinkBit = 0x80;

uint8_t CellChar(const TextScreen& screen, int x, int y) { return screen[size_t(((y - 1) * TextColumns + x - 1) * 2)]; }
uint8_t CellAttribute(const TextScreen& screen, int x, int y) {
  return screen[size_t(((y - 1) * TextColumns + x - 1) * 2 + 1)];
}

int BlinkingCells(const TextScreen& screen) {
  int count = 0;
  for (int y = 1; y <= TextRows; ++y) {
    for (int x = 1; x <= TextColumns; ++x) count += (CellAttribute(screen, x, y) & BlinkBit) != 0;
  }
  return count;
}

// The first cell, counted row by row, in which two screens differ.
std::string FirstDifference(const TextScreen& a, const TextScreen& b) {
  for (int y = 1; y <= TextRows; ++y) {
    for (int x = 1; x <= TextColumns; ++x) {
      if (CellChar(a, x, y) != CellChar(b, x, y) || CellAttribute(a, x, y) != CellAttribute(b, x, y)) {
        return "column " + std::to_string(x) + ", row " + std::to_string(y);
      }
    }
  }
  return {};
}

struct Sauce {
  bool Present = false;
  uint8_t DataType = 0, Flags = 0;
  uint16_t Width = 0;
  std::string Font;
};

Sauce ReadSauce(std::string_view bytes) {
  Sauce sauce;
  if (bytes.size() < SauceSize || bytes.substr(bytes.size() - SauceSize, SauceTag.size()) != SauceTag) return sauce;
  LittleEndianReader record(bytes.substr(bytes.size() - SauceSize));
  sauce.Present = true;
  sauce.DataType = record.ByteAt(SauceDataTypeOffset);
  sauce.Width = record.WordAt(SauceWidthOffset);
  sauce.Flags = record.ByteAt(SauceFlagsOffset);
  const std::string_view font = bytes.substr(bytes.size() - SauceSize + SauceFontOffset, SauceFontSize);
  sauce.Font = std::string(font.substr(0, font.find('\0')));
  while (!sauce.Font.empty() && sauce.Font.back() == ' ') sauce.Font.pop_back();
  return sauce;
}

// The file without its SAUCE record and comment block.
std::string_view WithoutSauce(std::string_view bytes) {
  if (!ReadSauce(bytes).Present) return bytes;
  const uint8_t comments = LittleEndianReader(bytes.substr(bytes.size() - SauceSize)).ByteAt(SauceCommentsOffset);
  bytes.remove_suffix(SauceSize);
  const size_t block = CommentTag.size() + comments * CommentLineSize;
  if (comments > 0 && bytes.size() >= block && bytes.substr(bytes.size() - block, CommentTag.size()) == CommentTag) {
    bytes.remove_suffix(block);
  }
  return bytes;
}

// What the file draws: its bytes up to the end mark, each line end a CR LF as viewers of
// such art take it, whether it was saved with CR LF or LF alone.
std::string DrawnText(std::string_view bytes) {
  std::string_view text = WithoutSauce(bytes);
  text = text.substr(0, text.find(EndOfFile));
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// Where a row may be cut: the offsets at which no escape sequence is open.
std::vector<bool> IdleBoundaries(std::string_view row) {
  std::vector<bool> idle(row.size() + 1, true);
  enum { Text, GotEscape, InSequence } state = Text;
  for (size_t i = 0; i < row.size(); ++i) {
    idle[i] = state == Text;
    const char c = row[i];
    if (state == Text) {
      if (c == Escape) state = GotEscape;
    } else if (state == GotEscape) {
      state = c == '[' ? InSequence : Text;
    } else if (!((c >= '0' && c <= '9') || c == ';' || c == '=' || c == '?')) {
      state = Text;
    }
  }
  idle[row.size()] = state == Text;
  return idle;
}

// An 80 x 25 page of the reader's own console and interpreter, every flag as at the start
// of a run, that counts the rows it scrolls off its top.
class ScratchPage {
 public:
  ScratchPage() : previous_(AttachedHostOrNone()) {
    AttachHost(host_.get());
    ResetMachine();  // the interpreter's state too, at its start
    AnsiInit();
  }
  ~ScratchPage() { AttachHost(previous_); }
  ScratchPage(const ScratchPage&) = delete;
  ScratchPage& operator=(const ScratchPage&) = delete;

  // Byte by byte, to see each scroll: a line feed or a written character that wraps, on the
  // window's last row. Characters the interpreter writes out of a broken sequence are not
  // counted; they are rare and only the count of a warning would be off.
  void Draw(std::string_view bytes) {
    for (char c : bytes) {
      const MachineState& m = Machine();
      const bool onLastRow = m.CursorY == m.WindowBottom;
      const bool wraps = m.CursorX == m.WindowRight && ParserState == AnsiParseState::Idle && Shows(c);
      if (onLastRow && (c == '\n' || wraps)) ++scrolls_;
      AnsiWrite(std::string_view(&c, 1));
    }
  }

  void LineEnd() {
    if (Machine().CursorY == Machine().WindowBottom) ++scrolls_;
    WriteLineEnd();
  }

  int Scrolls() const { return scrolls_; }

  TextScreen Screen() const {
    TextScreen screen;
    std::copy_n(MemBlock(TextSegment, 0, TextScreenBytes), TextScreenBytes, screen.begin());
    return screen;
  }

 private:
  static bool Shows(char c) {
    return c != '\r' && c != '\n' && c != '\b' && c != '\a' && c != Escape && c != FormFeed;
  }

  Host* previous_;
  std::unique_ptr<ScratchHost> host_ = std::make_unique<ScratchHost>();
  int scrolls_ = 0;
};

void DrawShow(ScratchPage& page, const std::vector<std::string>& lines) {
  WriteText(AnsiShowLoadingMessage);
  WriteLineEnd();
  for (const std::string& line : lines) {
    page.Draw(line);
    page.LineEnd();
  }
}

// After a cut the show's line end has moved the cursor to the start of the next row: one
// row up and on to the column the cut left it in continues the row where the whole file would.
std::string Continuation(int column) {
  std::string move(CursorUp);
  if (column > 1) move += "\x1b[" + std::to_string(column - 1) + "C";
  return move;
}

void CutRow(std::string_view row, ScratchPage& page, std::vector<std::string>& lines) {
  const std::vector<bool> idle = IdleBoundaries(row);
  size_t start = 0;
  std::string prefix;
  while (start < row.size()) {
    const size_t room = size_t(LineCapacity) - prefix.size();
    size_t end = row.size();
    if (end - start > room) {
      end = start + room;
      while (end > start && !idle[end]) --end;
      if (end == start) end = start + room;  // one sequence longer than a line: cut it anyway
    }
    lines.push_back(prefix + std::string(row.substr(start, end - start)));
    page.Draw(row.substr(start, end - start));
    prefix = Continuation(CursorColumn());
    start = end;
  }
}

// The file's own rows as lines: a row over 80 bytes is cut where no sequence is open. Kept
// only when their show draws what the file draws.
std::vector<std::string> OwnRows(const std::string& text) {
  std::vector<std::string> lines;
  ScratchPage page;
  for (const std::string& row : SplitLines(text)) {
    if (row.size() <= size_t(LineCapacity)) {
      lines.push_back(row);
      page.Draw(row);
    } else {
      CutRow(row, page, lines);
    }
    page.Draw("\r\n");
  }
  return lines;
}

}  // namespace

TextScreen DrawAnsiFile(std::string_view bytes) {
  ScratchPage page;
  page.Draw(DrawnText(bytes));
  return page.Screen();
}

TextScreen ShowAnsiLines(const std::vector<std::string>& lines) {
  ScratchPage page;
  DrawShow(page, lines);
  return page.Screen();
}

namespace {

// What of the SAUCE record the reader cannot honour, and what the drawing does that the
// artist may not expect of the show.
void Warn(const Sauce& sauce, int scrolls, const TextScreen& canvas, std::vector<std::string>& warnings) {
  if (scrolls > 0) {
    warnings.push_back("the art is taller than the screen: drawing it scrolls " + std::to_string(scrolls) + " row" +
                       (scrolls == 1 ? "" : "s") +
                       " off the top, and the show keeps only the screenful it ends with (the last 24 rows drawn "
                       "and the row the art ends on)");
  }
  const int blinking = BlinkingCells(canvas);
  if ((sauce.Flags & SauceIceFlag) && blinking > 0) {
    warnings.push_back("SAUCE asks for iCE colours, which the reader does not have: the " + std::to_string(blinking) +
                       " cells with a bright background will blink on a dark one instead");
  }
  if (!sauce.Present) return;
  if (std::find(ReadersFonts.begin(), ReadersFonts.end(), sauce.Font) == ReadersFonts.end()) {
    warnings.push_back("SAUCE names the font \"" + sauce.Font +
                       "\", which is ignored: the reader shows code page 437 in its own 8 x 16 VGA font");
  }
  if (sauce.DataType == SauceCharacterData && sauce.Width != 0 && sauce.Width != TextColumns) {
    warnings.push_back("SAUCE gives a width of " + std::to_string(sauce.Width) +
                       " columns, which is ignored: the screen has 80, and longer rows wrap at column 80");
  }
}

}  // namespace

bool ImportAnsi(std::string_view bytes, std::vector<std::string>& lines, std::vector<std::string>& warnings,
                std::string& error) {
  const std::string text = DrawnText(bytes);
  TextScreen canvas;
  int scrolls = 0;
  {
    ScratchPage page;
    page.Draw(text);
    canvas = page.Screen();
    scrolls = page.Scrolls();
  }
  std::vector<std::string> result = OwnRows(text);
  if (result.size() > size_t(LineSlots) || ShowAnsiLines(result) != canvas) result = EncodeScreen(canvas);
  if (result.size() > size_t(LineSlots)) {
    error = "the screen needs " + std::to_string(result.size()) + " lines; a screen holds at most 300";
    return false;
  }
  if (const std::string where = FirstDifference(ShowAnsiLines(result), canvas); !where.empty()) {
    error = "the show of the imported screen differs from the art at " + where;
    return false;
  }
  Warn(ReadSauce(bytes), scrolls, canvas, warnings);
  lines = std::move(result);
  return true;
}

bool ImportAnsi(std::string_view bytes, std::vector<std::string>& lines, std::string& error) {
  std::vector<std::string> warnings;
  return ImportAnsi(bytes, lines, warnings, error);
}

std::string ExportAnsi(const ContentRecord& record) {
  std::string out;
  for (int i = 0; i < UsedLines(record); ++i) {
    out += record.Lines[size_t(i)].View();
    out += "\r\n";
  }
  return out;
}

std::vector<std::string> ScreenRecordNotes(const ContentRecord& record) {
  std::vector<std::string> lines;
  for (int i = 0; i < UsedLines(record); ++i) lines.emplace_back(record.Lines[size_t(i)].View());
  ScratchPage page;
  DrawShow(page, lines);
  const TextScreen screen = page.Screen();
  std::vector<std::string> notes;
  if (page.Scrolls() > 0) {
    notes.push_back("the show scrolls the screen " + std::to_string(page.Scrolls()) +
                    " rows as it draws: what was drawn at the top is lost");
  }
  bool loadingLeft = true;
  for (size_t i = 0; i < AnsiShowLoadingMessage.size(); ++i) {
    loadingLeft &= CellChar(screen, int(i) + 1, 1) == uint8_t(AnsiShowLoadingMessage[i]);
  }
  if (loadingLeft) notes.push_back("the show leaves its \"Loading...\" line on row 1: the screen never clears it");
  return notes;
}
