#include "issuelib/IssueFormats.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "texttables/Cp437.h"
#include "ansi/Ansi.h"
#include "display/DacLevels.h"
#include "issuelib/LittleEndian.h"
#include "pc/Machine.h"
#include "issuelib/ScratchHost.h"
#include "vga/PictureLoader.h"
#include <memory>

namespace {

constexpr int TabWidth = 8;
constexpr size_t SauceSize = 128;
constexpr std::string_view SauceTag = "SAUCE00";
constexpr size_t SauceCommentsOffset = 104;  // the count of 64-byte comment lines before the record
constexpr size_t CommentLineSize = 64;
constexpr std::string_view CommentTag = "COMNT";
constexpr char EndOfFile = 0x1A;
constexpr char Escape = 0x1B;
constexpr std::string_view CursorUp = "\x1b[A";

// Lines of a text, split at LF with a CR before it taken off; the piece after the last line
// end is a line only when it is not empty.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

void PutField(std::vector<uint8_t>& bytes, int offset, std::string_view text, int capacity) {
  const size_t length = std::min<size_t>(text.size(), size_t(capacity));
  bytes[size_t(offset)] = uint8_t(length);
  std::memcpy(&bytes[size_t(offset) + 1], text.data(), length);
}

// The file without its SAUCE record, comment block and end-of-file mark.
std::string_view WithoutSauce(std::string_view bytes) {
  if (bytes.size() >= SauceSize && bytes.substr(bytes.size() - SauceSize, SauceTag.size()) == SauceTag) {
    const uint8_t comments = LittleEndianReader(bytes.substr(bytes.size() - SauceSize)).ByteAt(SauceCommentsOffset);
    bytes.remove_suffix(SauceSize);
    const size_t block = CommentTag.size() + comments * CommentLineSize;
    if (comments > 0 && bytes.size() >= block && bytes.substr(bytes.size() - block, CommentTag.size()) == CommentTag) {
      bytes.remove_suffix(block);
    }
  }
  while (!bytes.empty() && bytes.back() == EndOfFile) bytes.remove_suffix(1);
  return bytes;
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

// An 80 x 25 page of the reader's own console and interpreter, on which the importer draws
// the file as the interpreter would draw it whole, to know where each cut leaves the cursor.
class ScratchPage {
 public:
  ScratchPage() : previous_(AttachedHostOrNone()) {
    AttachHost(host_.get());
    ResetMachine();
    AnsiInit();
    ReverseOn = BoldOn = false;  // as at the start of a run
    SavedColumn = SavedRow = 1;
  }
  ~ScratchPage() { AttachHost(previous_); }
  ScratchPage(const ScratchPage&) = delete;
  ScratchPage& operator=(const ScratchPage&) = delete;

  void Draw(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size(); at += 255) AnsiWrite(bytes.substr(at, 255));
  }

 private:
  Host* previous_;
  std::unique_ptr<ScratchHost> host_ = std::make_unique<ScratchHost>();
};

// After a cut the show's line end has moved the cursor to the start of the next row (or,
// on the last row, scrolled the page): one row up and on to the column the cut left it in
// continues the row where the whole file would.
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

}  // namespace

std::vector<uint8_t> EncodeContentRecord(std::string_view title, std::string_view author,
                                         const std::vector<std::string>& lines) {
  std::vector<uint8_t> bytes(ContentRecordSize, 0);
  PutField(bytes, TitleOffset, title, TitleCapacity);
  PutField(bytes, AuthorOffset, author, TitleCapacity);
  const size_t count = std::min<size_t>(lines.size(), LineSlots);
  for (size_t i = 0; i < count; ++i) PutField(bytes, LinesOffset + int(i) * LineSlotSize, lines[i], LineCapacity);
  PutLittleEndian(bytes, LineCountOffset, uint32_t(count), 2);
  return bytes;
}

bool ImportArticleText(std::string_view utf8, std::vector<std::string>& lines, std::string& error) {
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  std::vector<std::string> result;
  int number = 0;
  for (const std::string& raw : SplitLines(utf8)) {
    ++number;
    std::string expanded;
    for (char c : raw) {
      if (c == '\t') {
        expanded.append(size_t(TabWidth - int(expanded.size()) % TabWidth), ' ');
      } else {
        expanded += c;
      }
    }
    std::string line, why;
    if (!Utf8ToCp437(expanded, line, why)) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    if (line.size() > size_t(LineCapacity)) {
      error = "line " + std::to_string(number) + " has " + std::to_string(line.size()) +
              " characters; a line holds at most 80";
      return false;
    }
    result.push_back(std::move(line));
  }
  if (result.size() > size_t(LineSlots)) {
    error = std::to_string(result.size()) + " lines; an article holds at most 300";
    return false;
  }
  lines = std::move(result);
  return true;
}

std::string ExportArticleText(const ContentRecord& record) {
  std::string out;
  for (int i = 0; i < UsedLines(record); ++i) {
    for (char c : record.Lines[size_t(i)].View()) AppendCp437AsUtf8(out, uint8_t(c));
    out += '\n';
  }
  return out;
}

bool ImportAnsi(std::string_view bytes, std::vector<std::string>& lines, std::string& error) {
  std::vector<std::string> result;
  ScratchPage page;
  for (const std::string& row : SplitLines(WithoutSauce(bytes))) {
    if (row.size() <= size_t(LineCapacity)) {
      result.push_back(row);
      page.Draw(row);
    } else {
      CutRow(row, page, result);
    }
    page.Draw("\r\n");
  }
  if (result.size() > size_t(LineSlots)) {
    error = "the screen needs " + std::to_string(result.size()) + " lines; a screen holds at most 300";
    return false;
  }
  lines = std::move(result);
  return true;
}

std::string ExportAnsi(const ContentRecord& record) {
  std::string out;
  for (int i = 0; i < UsedLines(record); ++i) {
    out += record.Lines[size_t(i)].View();
    out += "\r\n";
  }
  return out;
}

bool ParsePaletteText(std::string_view text, Palette& palette, std::string& error) {
  Palette result{};
  int entry = 0, number = 0;
  for (std::string line : SplitLines(text)) {
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    int rgb[3];
    std::string extra;
    if (!(in >> rgb[0])) continue;  // a blank or comment line
    if (!(in >> rgb[1] >> rgb[2]) || (in >> extra)) {
      error = "line " + std::to_string(number) + ": expected three values, red green blue";
      return false;
    }
    if (entry == PaletteEntries) {
      error = "line " + std::to_string(number) + ": more than 256 entries";
      return false;
    }
    for (int k = 0; k < 3; ++k) {
      if (rgb[k] < 0 || rgb[k] > 63) {
        error = "line " + std::to_string(number) + ": " + std::to_string(rgb[k]) + " is outside 0 to 63";
        return false;
      }
      result[size_t(entry * 3 + k)] = uint8_t(rgb[k]);
    }
    ++entry;
  }
  if (entry != PaletteEntries) {
    error = std::to_string(entry) + " entries; a palette has 256";
    return false;
  }
  palette = result;
  return true;
}

std::string FormatPaletteText(const Palette& palette) {
  std::string out = "# 256 DAC entries, red green blue, 0 to 63\n";
  for (int i = 0; i < PaletteEntries; ++i) {
    out += std::to_string(palette[size_t(i * 3)]) + " " + std::to_string(palette[size_t(i * 3 + 1)]) + " " +
           std::to_string(palette[size_t(i * 3 + 2)]) + "\n";
  }
  return out;
}

std::vector<uint8_t> MapToPalette(const std::vector<std::array<uint8_t, 3>>& rgb, const Palette& palette) {
  std::vector<uint8_t> indexes(rgb.size());
  std::vector<std::pair<uint32_t, uint8_t>> cache;  // flat pictures repeat colours a lot
  for (size_t p = 0; p < rgb.size(); ++p) {
    const uint32_t key = uint32_t(rgb[p][0]) << 16 | uint32_t(rgb[p][1]) << 8 | rgb[p][2];
    if (!cache.empty() && cache.back().first == key) {
      indexes[p] = cache.back().second;
      continue;
    }
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < PaletteEntries; ++i) {
      long distance = 0;
      for (int k = 0; k < 3; ++k) {
        const long d = long(rgb[p][size_t(k)]) - DacLevelTo8Bits(palette[size_t(i * 3 + k)]);
        distance += d * d;
      }
      if (bestDistance < 0 || distance < bestDistance) best = i, bestDistance = distance;
    }
    indexes[p] = uint8_t(best);
    cache.assign(1, {key, uint8_t(best)});
  }
  return indexes;
}

std::vector<uint8_t> EncodePcx(const IndexedPicture& picture, const Palette& palette) {
  constexpr int MaxRun = 63;  // a count byte holds C0h plus at most 63
  std::vector<uint8_t> out(PcxHeaderSize, 0);
  auto put16 = [&](int offset, int value) { PutLittleEndian(out, size_t(offset), uint32_t(value), 2); };
  out[PcxManufacturerOffset] = 0x0A;
  out[PcxVersionOffset] = PcxMinimumVersion;
  out[PcxEncodingOffset] = 1;  // run-length encoded
  out[PcxBitsOffset] = 8;      // bits per pixel
  put16(PcxRightOffset, picture.Width - 1);  // the window from 0,0
  put16(PcxBottomOffset, picture.Height - 1);
  put16(PcxHorizontalDpiOffset, 320);  // resolution, as screens report it
  put16(PcxVerticalDpiOffset, 200);
  out[PcxPlanesOffset] = 1;
  put16(PcxLineBytesOffset, picture.Width);
  put16(PcxPaletteInfoOffset, 1);  // a colour palette
  for (int y = 0; y < picture.Height; ++y) {
    const uint8_t* row = &picture.Pixels[size_t(y * picture.Width)];
    for (int x = 0; x < picture.Width;) {
      int run = 1;
      while (x + run < picture.Width && run < MaxRun && row[x + run] == row[x]) ++run;
      if (run > 1 || row[x] >= PcxRunFlag) out.push_back(uint8_t(PcxRunFlag + run));
      out.push_back(row[x]);
      x += run;
    }
  }
  out.push_back(PcxPaletteMarker);
  for (uint8_t v : palette) out.push_back(DacLevelTo8Bits(v));
  return out;
}
