// PNG pictures for the issue tools: read indexed, grey or true-colour pictures; write
// indexed ones in an issue's palette.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vga/Vga.h"

struct PngPicture {
  int Width = 0, Height = 0;
  bool Indexed = false;
  std::vector<uint8_t> Indexes;                      // when Indexed
  std::vector<std::array<uint8_t, 3>> PaletteRgb;    // when Indexed, eight bits a component
  std::vector<std::array<uint8_t, 3>> Rgb;           // every pixel's colour, always filled
};

class InputFile;

bool ReadPng(const std::string& path, PngPicture& picture, std::string& error);
// The picture of a file opened for it, only when it is `width` x `height`: its sides are
// checked in its header before anything is decoded, so that no picture makes the reader
// allocate more than that size holds.
bool ReadPng(InputFile& input, int width, int height, PngPicture& picture, std::string& error);
// The same pictures as the bytes of a PNG file, for a writer that creates its files itself:
// indexed in a palette. (A rendered frame: EncodeFramePng in display/Png.h.)
bool EncodeIndexedPng(int width, int height, const std::vector<uint8_t>& pixels, const Palette& palette,
                      std::string& bytes, std::string& error);
// The indexed picture as the file `path`, written beside its place and moved in
// (display/OutputFile.h): a failure leaves what was there, and only a regular file is replaced.
bool WriteIndexedPng(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels,
                     const Palette& palette, std::string& error);
