// The 320 x 200 mode with 256 colours, its picture pages, the DAC palette and the fades of
// pictures in from black and out to black, one step per vertical retrace.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/Platform.h"

constexpr int PaletteEntries = 256;
constexpr int PaletteBytes = PaletteEntries * 3;

// 256 DAC entries in DAC order, each red, green, blue from 0 to 63.
using Palette = std::array<uint8_t, PaletteBytes>;

constexpr int PageBytes = 320 * 200;
constexpr int MaxPages = 8;

extern uint8_t SavedVideoMode;
extern std::array<FarPointer, MaxPages + 1> PageTable;  // entries 1 to 8; entry 0 unused
extern uint16_t PageCount;
extern FarPointer DrawTarget;
extern Palette WorkPalette;
extern const Palette DefaultPalette;

// The module's start-up step: the work palette black.
void VgaInit();
// The state of the room (this header's, the picture loader's and the text fade's) at the
// values the program starts with; every power-on of the machine calls it.
void ResetVgaState();

void EnterGraphicsMode(uint8_t pageCount);
void LeaveGraphicsMode();
void CopyPage(uint8_t from, uint8_t to);
void SetDefaultPalette();
void ReadPalette(Palette& palette);
void WritePalette(const Palette& palette);
void WaitForRetrace();
void FadePaletteIn(int16_t steps, Palette& work, const Palette& target);
void FadePaletteOut(int16_t steps, Palette& work, const Palette& source);
// Status 0, or the I/O error code of the open, the read (100 when the file is too short)
// or the close. Never ends the program.
uint16_t LoadPaletteFile(std::string_view name, Palette& palette, uint16_t count);

// One frame of a fade: every value of `target` scaled by step / steps, truncated.
void ScalePalette(Palette& work, const Palette& target, uint16_t step, uint16_t steps);
