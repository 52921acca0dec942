// The intro picture loader: a 320 x 200 PCX picture with 256 colours, decoded straight into
// the draw target as one run-length encoded stream.
#pragma once

#include <cstdint>
#include <string_view>

#include "vga/Vga.h"

constexpr uint32_t PictureReadBufferSize = 32767;  // a 16-bit signed block length
constexpr int PcxHeaderSize = 128;
constexpr uint8_t PcxMinimumVersion = 5;  // the version that carries a 256-colour palette
constexpr uint8_t PcxPaletteMarker = 0x0C;
constexpr int PcxPaletteTrailer = 1 + PaletteBytes;  // the marker and 256 x RGB
constexpr uint8_t PcxRunFlag = 0xC0;                 // a byte of C0h or more is a run count
// Where the header holds its fields: single bytes, and little-endian words from the window's
// corners on. The loader reads only the version; the issue tools write and check the rest.
constexpr int PcxManufacturerOffset = 0, PcxVersionOffset = 1, PcxEncodingOffset = 2, PcxBitsOffset = 3;
constexpr int PcxLeftOffset = 4, PcxTopOffset = 6, PcxRightOffset = 8, PcxBottomOffset = 10;
constexpr int PcxHorizontalDpiOffset = 12, PcxVerticalDpiOffset = 14;
constexpr int PcxPlanesOffset = 65, PcxLineBytesOffset = 66, PcxPaletteInfoOffset = 68;

// Statuses of LoadPicture besides the open's I/O error code.
constexpr int16_t PictureLoaded = 0;
constexpr int16_t PictureOldVersion = 1;
constexpr int16_t PictureNoPalette = 255;

extern Palette PicturePalette;
extern uint8_t PendingRun;
extern uint16_t OutputOffset;

int16_t LoadPicture(std::string_view fileName);
// Decodes `length` bytes of the stream at the output offset; a count byte at the end of a
// block waits in PendingRun for the next block.
void DecodeBlock(const uint8_t* bytes, uint16_t length);
