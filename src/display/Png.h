// PNG files of rendered frames: the window's screenshots and the headless host's pictures.
#pragma once

#include <string>

#include "display/Renderer.h"

// Writes `frame` as an 8-bit RGB PNG; the same frame always gives the same bytes.
bool WriteFramePng(const std::string& path, const Frame& frame, std::string& error);
// Reads any PNG as an opaque frame.
bool ReadFramePng(const std::string& path, Frame& frame, std::string& error);

// The machine's display at time `ns`, as a window would show it unscaled, written as PNG.
bool WriteDisplayPng(const std::string& path, int64_t ns, std::string& error);
