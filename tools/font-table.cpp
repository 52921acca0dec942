// font-table: turns a gzip-compressed PSF console font of 8 × 16 glyphs into the C++ table
// of the text mode's character generator (display/Font.h); with --graphics-8x8, a font of
// 8 × 8 glyphs into the table the PC's console writes mode 13h text with (pc/Font8x8.h).
//
// PSF version 1: magic 36h 04h, a mode byte (bit 0: 512 glyphs; bits 1-2: a Unicode table
// follows the glyphs), the glyph height in bytes; glyphs one byte a scan line. Its Unicode
// table gives, per glyph, little-endian 16-bit code points ended by FFFFh (FFFEh starts a
// sequence). Version 2: magic 72h B5h 4Ah 86h, then 32-bit little-endian version, header
// size, flags (bit 0: Unicode table), glyph count, bytes per glyph, height and width; its
// table is UTF-8, each glyph's entry ended by FFh (FEh starts a sequence).
//
// The text screen indexes the font by code page 437 code, so the font must hold all 256
// glyphs in that order. When the font carries a Unicode table, every glyph from 01h up is
// checked against the code page: a font of another code page fails the build here rather
// than drawing the wrong characters.
//
// Debian's 8 × 8 fonts come without a Unicode table, and the one closest to code page 437 is
// code page 865's, which differs in three glyphs; --patch-cp865 draws those as code page 437
// has them.
//
// usage: font-table FONT.psf.gz OUTPUT.cpp [--graphics-8x8 [--patch-cp865]]
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "issuelib/LittleEndian.h"
#include "texttables/Cp437.h"

namespace {

constexpr int GlyphCount = 256;
int GlyphHeight = 16;  // 8 with --graphics-8x8
constexpr int GlyphWidth = 8;
constexpr size_t MaxFontBytes = 1 << 20;  // a console font is a few KiB

constexpr uint8_t Psf1Magic[2] = {0x36, 0x04};
constexpr size_t Psf1HeaderSize = 4;
constexpr uint8_t Psf1Has512Glyphs = 0x01;
constexpr uint8_t Psf1HasUnicodeTable = 0x06;
constexpr uint16_t Psf1Separator = 0xFFFF;
constexpr uint16_t Psf1SequenceStart = 0xFFFE;

constexpr uint8_t Psf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr size_t Psf2HeaderSize = 32;
constexpr size_t Psf2HeaderSizeOffset = 8;  // after the magic and the version
constexpr uint32_t Psf2HasUnicodeTable = 0x01;
constexpr uint8_t Psf2Separator = 0xFF;
constexpr uint8_t Psf2SequenceStart = 0xFE;

std::string FontPath;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "font-table: %s: %s\n", FontPath.c_str(), message.c_str());
  std::exit(1);
}

struct GzCloser {
  void operator()(gzFile_s* file) const { gzclose(file); }
};

std::vector<uint8_t> ReadGzip(const std::string& path) {
  const std::unique_ptr<gzFile_s, GzCloser> file(gzopen(path.c_str(), "rb"));
  if (!file) Fail("cannot open the font (install Debian's console-data package)");
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  for (;;) {
    const int got = gzread(file.get(), buffer, sizeof buffer);
    if (got < 0) Fail("the font is not a readable gzip file");
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
    if (bytes.size() > MaxFontBytes) Fail("far too large for a console font");
  }
  return bytes;
}

struct Font {
  std::vector<uint8_t> Glyphs;                 // GlyphCount × GlyphHeight bytes
  std::vector<std::vector<char32_t>> Unicode;  // per glyph; empty when the font has no table
};

// Takes the first GlyphCount glyphs; `glyphStart` is where they begin in `bytes`.
void TakeGlyphs(const std::vector<uint8_t>& bytes, size_t glyphStart, Font& font) {
  const size_t size = size_t(GlyphCount) * GlyphHeight;
  if (bytes.size() < glyphStart + size) Fail("the glyphs are cut short");
  font.Glyphs.assign(bytes.begin() + long(glyphStart), bytes.begin() + long(glyphStart + size));
}

void ReadPsf1Unicode(const std::vector<uint8_t>& bytes, size_t at, size_t glyphs, Font& font) {
  bool inSequence = false;
  std::vector<char32_t> current;
  LittleEndianReader table(bytes);
  table.Seek(at);
  while (font.Unicode.size() < glyphs) {
    const uint16_t value = table.Word();
    if (table.Failed()) break;
    if (value == Psf1Separator) {
      font.Unicode.push_back(std::move(current));
      current.clear();
      inSequence = false;
    } else if (value == Psf1SequenceStart) {
      inSequence = true;  // a sequence stands for a combined character, not one code point
    } else if (!inSequence) {
      current.push_back(value);
    }
  }
}

// One UTF-8 character from `bytes` at `at`, moving past it; 0xFFFFFFFF when malformed.
char32_t NextUtf8(const std::vector<uint8_t>& bytes, size_t& at) {
  const uint8_t lead = bytes[at++];
  const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0) return 0xFFFFFFFF;
  char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if (at >= bytes.size() || (bytes[at] & 0xC0) != 0x80) return 0xFFFFFFFF;
    c = c << 6 | (bytes[at++] & 0x3F);
  }
  return c;
}

void ReadPsf2Unicode(const std::vector<uint8_t>& bytes, size_t at, size_t glyphs, Font& font) {
  bool inSequence = false;
  std::vector<char32_t> current;
  while (at < bytes.size() && font.Unicode.size() < glyphs) {
    if (bytes[at] == Psf2Separator) {
      font.Unicode.push_back(std::move(current));
      current.clear();
      inSequence = false;
      ++at;
    } else if (bytes[at] == Psf2SequenceStart) {
      inSequence = true;
      ++at;
    } else {
      const char32_t c = NextUtf8(bytes, at);
      if (c == 0xFFFFFFFF) Fail("its Unicode table holds malformed UTF-8");
      if (!inSequence) current.push_back(c);
    }
  }
}

Font ParsePsf(const std::vector<uint8_t>& bytes) {
  Font font;
  if (bytes.size() >= Psf1HeaderSize && bytes[0] == Psf1Magic[0] && bytes[1] == Psf1Magic[1]) {
    const uint8_t mode = bytes[2];
    if (bytes[3] != GlyphHeight) {
      Fail("PSF1 glyphs are " + std::to_string(bytes[3]) + " lines high, not " + std::to_string(GlyphHeight));
    }
    const size_t glyphs = (mode & Psf1Has512Glyphs) ? 512 : 256;
    TakeGlyphs(bytes, Psf1HeaderSize, font);
    if (mode & Psf1HasUnicodeTable) ReadPsf1Unicode(bytes, Psf1HeaderSize + glyphs * GlyphHeight, glyphs, font);
    return font;
  }
  if (bytes.size() >= Psf2HeaderSize && std::equal(Psf2Magic, Psf2Magic + 4, bytes.begin())) {
    LittleEndianReader header(bytes);
    header.Seek(Psf2HeaderSizeOffset);
    const uint32_t headerSize = header.DoubleWord(), flags = header.DoubleWord(), glyphs = header.DoubleWord();
    const uint32_t glyphBytes = header.DoubleWord(), height = header.DoubleWord(), width = header.DoubleWord();
    if (width != GlyphWidth || height != uint32_t(GlyphHeight) || glyphBytes != uint32_t(GlyphHeight)) {
      Fail("PSF2 glyphs are " + std::to_string(width) + " x " + std::to_string(height) + ", not 8 x " +
           std::to_string(GlyphHeight));
    }
    if (glyphs < GlyphCount) Fail("the font has " + std::to_string(glyphs) + " glyphs, not 256");
    if (headerSize < Psf2HeaderSize || headerSize > bytes.size()) Fail("the PSF2 header size is wrong");
    TakeGlyphs(bytes, headerSize, font);
    if (flags & Psf2HasUnicodeTable) ReadPsf2Unicode(bytes, headerSize + size_t(glyphs) * glyphBytes, glyphs, font);
    return font;
  }
  Fail("not a PSF font: the file starts with neither 36h 04h (PSF1) nor 72h B5h 4Ah 86h (PSF2)");
}

void CheckCodePage(const Font& font) {
  if (font.Unicode.empty()) return;  // nothing to check against
  if (font.Unicode.size() < GlyphCount) Fail("its Unicode table is cut short");
  // 00h draws as a blank but has no character of its own to compare with.
  for (int code = 1; code < GlyphCount; ++code) {
    const char32_t expected = Cp437ToUnicode(uint8_t(code));
    const std::vector<char32_t>& listed = font.Unicode[size_t(code)];
    if (std::find(listed.begin(), listed.end(), expected) == listed.end()) {
      char message[160];
      std::snprintf(message, sizeof message,
                    "glyph %02Xh is not U+%04X as in code page 437: the font is not in code page order", code,
                    unsigned(expected));
      Fail(message);
    }
  }
}

// Code page 865 has ø, Ø and ¤ where code page 437 has ¢, ¥ and »; these are drawn in the
// style of the font's own glyphs (seven columns, bit 7 leftmost).
struct PatchedGlyph {
  uint8_t Code;
  uint8_t Rows[8];
};
constexpr PatchedGlyph Cp437InsteadOfCp865[] = {
    {0x9B, {0x18, 0x18, 0x7E, 0xC0, 0xC0, 0x7E, 0x18, 0x18}},  // ¢
    {0x9D, {0xC6, 0x6C, 0x38, 0x7C, 0x38, 0x7C, 0x38, 0x00}},  // ¥
    {0xAF, {0x00, 0xD8, 0x6C, 0x36, 0x6C, 0xD8, 0x00, 0x00}},  // »
};

void PatchCp865(Font& font) {
  if (GlyphHeight != 8) Fail("--patch-cp865 is for a font of 8 x 8 glyphs");
  for (const PatchedGlyph& glyph : Cp437InsteadOfCp865) {
    std::copy(std::begin(glyph.Rows), std::end(glyph.Rows), font.Glyphs.begin() + glyph.Code * GlyphHeight);
  }
}

void WriteTable(const Font& font, const std::string& path, bool graphics) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "// Generated by font-table from " << FontPath << "; do not edit.\n";
  if (graphics) {
    out << "#include \"pc/Font8x8.h\"\n\n"
        << "const std::array<std::array<uint8_t, GraphicsGlyphSize>, 256> Font8x8 = {{\n";
  } else {
    out << "#include \"display/Font.h\"\n\n"
        << "const std::array<Glyph, GlyphCount> Font8x16 = {{\n";
  }
  for (int code = 0; code < GlyphCount; ++code) {
    char line[160];
    int n = std::snprintf(line, sizeof line, "    {{");
    for (int row = 0; row < GlyphHeight; ++row) {
      n += std::snprintf(line + n, sizeof line - size_t(n), "0x%02X%s", font.Glyphs[size_t(code * GlyphHeight + row)],
                         row + 1 < GlyphHeight ? ", " : "");
    }
    std::snprintf(line + n, sizeof line - size_t(n), "}},  // %02Xh\n", code);
    out << line;
  }
  out << "}};\n";
  if (!out) {
    std::fprintf(stderr, "font-table: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> options(argv + std::min(argc, 3), argv + argc);
  const bool graphics = !options.empty() && options[0] == "--graphics-8x8";
  const bool patch = graphics && options.size() == 2 && options[1] == "--patch-cp865";
  if (argc < 3 || options.size() != size_t(graphics) + size_t(patch)) {
    std::fprintf(stderr, "usage: font-table FONT.psf.gz OUTPUT.cpp [--graphics-8x8 [--patch-cp865]]\n");
    return 2;
  }
  FontPath = argv[1];
  if (graphics) GlyphHeight = 8;
  Font font = ParsePsf(ReadGzip(FontPath));
  CheckCodePage(font);
  if (patch) PatchCp865(font);
  WriteTable(font, argv[2], graphics);
  return 0;
}
