// Code page 437, the character set of the PC's text screen, and its Unicode equivalents.
// Screen dumps and terminal frames show the glyphs the video hardware draws, so the control
// codes 01h-1Fh and 7Fh map to their pictures (☺, ♥, ⌂, ...) rather than to controls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// 00h, which the hardware draws as an empty cell, gives U+0020; FFh gives U+00A0.
char32_t Cp437ToUnicode(uint8_t code);

// Appends the glyph of `code` as UTF-8; cheap enough to call for every screen cell.
void AppendCp437AsUtf8(std::string& out, uint8_t code);

// The code whose glyph is `c`. U+0020 gives 20h (00h is never produced); characters the code
// page lacks, including the ASCII controls, give nothing.
std::optional<uint8_t> UnicodeToCp437(char32_t c);

// Converts UTF-8 text to code page 437 bytes. On failure `out` is left as it was and `error`
// names the character (or malformed bytes) and its byte offset in `utf8`.
bool Utf8ToCp437(std::string_view utf8, std::string& out, std::string& error);
