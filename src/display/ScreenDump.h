// The screen dump: the machine's visible state as UTF-8 text that a person can read and a
// test can compare.
#pragma once

#include <cstdint>
#include <span>
#include <string>

std::string FormatScreenDump();
// The dump as the file `path`, written as display/OutputFile.h writes (not in the page's
// build, which has no files to write).
bool WriteScreenDump(const std::string& path, std::string& error);

// 64-bit FNV-1a, for the dump's digest of the picture.
uint64_t Fnv1a64(std::span<const uint8_t> bytes);
