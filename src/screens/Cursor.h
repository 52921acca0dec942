// The shapes of the text cursor and the BIOS call that sets one. A shape is CX of int 10h
// function 01h: the first scan line in CH, the last in CL; bit 5 of CH hides the cursor
// whatever the lines. The callers' shapes are kept as each always passed them, since the
// machine keeps CX as given and a screen dump shows it.
#pragma once

#include <cstdint>

// The hidden cursor of the shell and the line editor: CH = 20h, CL = 0.
constexpr uint16_t HiddenCursorShape = 0x2000;
// The hidden cursor of the article reader and the ANSI show: CH = CL = 20h.
constexpr uint16_t ViewerHiddenCursorShape = 0x2020;
// A colour adapter's character cell is 8 scan lines high, the monochrome adapter's 14.
constexpr uint16_t ColourNormalCursorShape = 0x0607;  // lines 6 to 7, as the BIOS starts
constexpr uint16_t ColourTallCursorShape = 0x0207;    // lines 2 to 7
constexpr uint16_t MonoNormalCursorShape = 0x0A0B;    // lines 10 to 11
constexpr uint16_t MonoTallCursorShape = 0x020B;      // lines 2 to 11

void SetCursorShape(uint16_t shape);
