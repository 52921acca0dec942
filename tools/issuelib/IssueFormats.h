// The conversions between an issue's sources and its six data files: article text, palettes,
// pictures and the intro's PCX (ANSI art has its own, issuelib/AnsiImport.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vga/Vga.h"
#include "viewers/Records.h"

// Lines of a text, split at LF with a CR before it taken off; the piece after the last line
// end is a line only when it is not empty.
std::vector<std::string> SplitLines(std::string_view text);

// The bytes of one ContentRecord: title, author and lines given as code page 437. Unused
// slots and the reserved bytes are zero, so the same content always gives the same bytes.
std::vector<uint8_t> EncodeContentRecord(std::string_view title, std::string_view author,
                                         const std::vector<std::string>& lines);

// Article text (UTF-8) to record lines (code page 437): a byte-order mark and line ends of
// either kind are taken off, tabs go to the next multiple of eight. A line over 80
// characters, more than 300 lines, or a character the code page lacks is an error that
// names the line.
bool ImportArticleText(std::string_view utf8, std::vector<std::string>& lines, std::string& error);
std::string ExportArticleText(const ContentRecord& record);

// A palette source: 256 lines of "R G B", six-bit values, '#' comments.
bool ParsePaletteText(std::string_view text, Palette& palette, std::string& error);
std::string FormatPaletteText(const Palette& palette);

// An 8-bit picture in a palette.
struct IndexedPicture {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;  // row by row
};

// Each pixel to the palette entry nearest to its colour (eight bits a component, compared
// with the entries as the reader shows them).
std::vector<uint8_t> MapToPalette(const std::vector<std::array<uint8_t, 3>>& rgb, const Palette& palette);

// A 320 x 200 picture as a PCX file of version 5: run-length encoded, one 8-bit plane, the
// palette (six-bit values widened to eight as the reader shows them) behind the 0Ch marker.
std::vector<uint8_t> EncodePcx(const IndexedPicture& picture, const Palette& palette);
