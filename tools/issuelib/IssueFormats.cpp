/*
 * Converts between the bytes of an issue's files and the forms they are edited in: article text,
 * palette text and pictures. The two readers of text, ImportArticleText and ParsePaletteText,
 * refuse bad input with a reason and set the caller's result only on success. EncodeContentRecord
 * refuses nothing and cuts what doesn't fit, so lengths have to be checked before it. The
 * functions keep no state between calls.
 */
#include "issuelib/IssueFormats.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "texttables/Cp437.h"
#include "display/DacLevels.h"
#include "issuelib/LittleEndian.h"
#include "vga/PictureLoader.h"

namespace {

constexpr int TabWidth = 8;

}  // namespace

// A line feed ends a line rather than starting one: "a\r\nb\n" gives "a" and "b" with no empty
// third line, and empty text gives none.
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

namespace {

// Writes the length byte, then the characters: "ABC" becomes 3, A, B, C. The rest of the field is
// left alone, so the buffer must start out zeroed.
void PutField(std::vector<uint8_t>& bytes, int offset, std::string_view text, int capacity) {
  const size_t length = std::min<size_t>(text.size(), size_t(capacity));
  bytes[size_t(offset)] = uint8_t(length);
  std::memcpy(&bytes[size_t(offset) + 1], text.data(), length);
}

}  // namespace

std::vector<uint8_t> EncodeContentRecord(std::string_view title, std::string_view author,
                                         const std::vector<std::string>& lines) {
  std::vector<uint8_t> bytes(ContentRecordSize, 0);
  PutField(bytes, TitleOffset, title, TitleCapacity);
  PutField(bytes, AuthorOffset, author, TitleCapacity);
  const size_t count = std::min<size_t>(lines.size(), LineSlots);
  // The slots lie at a fixed distance, whatever the lines' lengths; those past the last line stay
  // zero, which reads as empty.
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
    // Measured after the conversion, when each character is one byte; in UTF-8 an accented letter
    // would count as two.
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
  // Handed over only now, so a refused text leaves the caller's lines as they were.
  lines = std::move(result);
  return true;
}

std::string ExportArticleText(const ContentRecord& record) {
  std::string out;
  for (int i = 0; i < UsedLines(record); ++i) {
    for (char c : record.Lines[size_t(i)].View()) AppendCp437AsUtf8(out, uint8_t(c));
    // The last line gets a line feed too, so SplitLines gives back empty lines at the end as well.
    out += '\n';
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
    // Reading a fourth word must fail: "1 2 3 4" is refused just as "1 2" is.
    if (!(in >> rgb[1] >> rgb[2]) || (in >> extra)) {
      error = "line " + std::to_string(number) + ": expected three values, red green blue";
      return false;
    }
    // Tested before the values are stored, as entry 256 would be written past the palette's end.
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
  // The heading starts with #, so ParsePaletteText skips it.
  std::string out = "# 256 DAC entries, red green blue, 0 to 63\n";
  for (int i = 0; i < PaletteEntries; ++i) {
    out += std::to_string(palette[size_t(i * 3)]) + " " + std::to_string(palette[size_t(i * 3 + 1)]) + " " +
           std::to_string(palette[size_t(i * 3 + 2)]) + "\n";
  }
  return out;
}

// Gives each pixel the palette entry nearest to it, by the sum of the squared differences in red,
// green and blue.
std::vector<uint8_t> MapToPalette(const std::vector<std::array<uint8_t, 3>>& rgb, const Palette& palette) {
  std::vector<uint8_t> indexes(rgb.size());
  std::vector<std::pair<uint32_t, uint8_t>> cache;  // flat pictures repeat colours a lot
  for (size_t p = 0; p < rgb.size(); ++p) {
    const uint32_t key = uint32_t(rgb[p][0]) << 16 | uint32_t(rgb[p][1]) << 8 | rgb[p][2];
    // The cache holds just the last colour searched for, which saves the 256 comparisons across a
    // run of equal pixels.
    if (!cache.empty() && cache.back().first == key) {
      indexes[p] = cache.back().second;
      continue;
    }
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < PaletteEntries; ++i) {
      long distance = 0;
      for (int k = 0; k < 3; ++k) {
        // The picture has 8-bit values and the palette DAC levels, so the level is widened before
        // the two are compared.
        const long d = long(rgb[p][size_t(k)]) - DacLevelTo8Bits(palette[size_t(i * 3 + k)]);
        distance += d * d;
      }
      // Only a strictly smaller distance wins, so of equal entries the lowest index is taken. The
      // -1 makes the first entry always count.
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
  // The last column, not the width: 319 for 320. The left and top edges stay 0 from the zeroed
  // header.
  put16(PcxRightOffset, picture.Width - 1);  // the window from 0,0
  put16(PcxBottomOffset, picture.Height - 1);
  put16(PcxHorizontalDpiOffset, 320);  // resolution, as screens report it
  put16(PcxVerticalDpiOffset, 200);
  out[PcxPlanesOffset] = 1;
  put16(PcxLineBytesOffset, picture.Width);
  put16(PcxPaletteInfoOffset, 1);  // a colour palette
  for (int y = 0; y < picture.Height; ++y) {
    const uint8_t* row = &picture.Pixels[size_t(y * picture.Width)];
    // Runs stop at the row's end and at 63 pixels: 70 equal pixels become FFh and C7h, each
    // followed by the colour.
    for (int x = 0; x < picture.Width;) {
      int run = 1;
      while (x + run < picture.Width && run < MaxRun && row[x + run] == row[x]) ++run;
      // A single pixel of C0h or above needs a count as well, or it would be read as one: C5h is
      // written as C1h C5h.
      if (run > 1 || row[x] >= PcxRunFlag) out.push_back(uint8_t(PcxRunFlag + run));
      out.push_back(row[x]);
      x += run;
    }
  }
  // Marker and palette must be the file's last 769 bytes, since CheckIntro looks for the marker by
  // counting back from the end.
  out.push_back(PcxPaletteMarker);
  for (uint8_t v : palette) out.push_back(DacLevelTo8Bits(v));
  return out;
}
