// PNG files of rendered frames: the window's screenshots and the headless host's pictures.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "display/Renderer.h"

// The PNG file of a picture of `width` x `height` indexes, a byte each, into `colourMap` (1 to
// 256 entries of red, green and blue), packed into as few bits as the entries allow.
bool EncodePalettePng(int width, int height, std::span<const uint8_t> indexes, std::span<const uint8_t> colourMap,
                      std::string& bytes, std::string& error);
// The PNG file of `frame`: indexed in a palette of its colours where it has at most 256 (a
// frame of the reader always has), else 8-bit RGB. Compressed once; the same frame always
// gives the same bytes.
bool EncodeFramePng(const Frame& frame, std::string& bytes, std::string& error);
// Writes it as the file `path` (display/OutputFile.h).
bool WriteFramePng(const std::string& path, const Frame& frame, std::string& error);
// Reads any PNG as an opaque frame.
bool ReadFramePng(const std::string& path, Frame& frame, std::string& error);

// The machine's display at time `ns`, as a window would show it unscaled, written as PNG.
bool WriteDisplayPng(const std::string& path, int64_t ns, std::string& error);
