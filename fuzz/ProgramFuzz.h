// The whole program in the headless host, on fuzzed ZARPH.TDF, .ADF, .VDF, .001 and .002 and
// a fixed tour of keys: it must end as the program ends (normally, quietly, or with a runtime
// error), never otherwise. The input holds five 32-bit little-endian lengths, then the five
// files one after another; what is left over goes to the last of them. The three archives
// are written short:
//
// a zero byte and the count n after it stand for n + 1 zero bytes, every other byte for
// itself (a zero at the very end is one zero). Every archive can be written so, and most of
// one is zeros, the unused line slots of its records: an input is tens of kilobytes instead
// of hundreds, where libFuzzer copies, compares and hashes every byte of it for each run. A
// count of one byte keeps what one mutation can add to a file small. The intro and the
// palette are as they are: the zeros of a picture are its data, and as runs they would let
// one mutation make a picture of hundreds of kilobytes to decode. A file is cut at
// MaxFileBytes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "support/ScratchMachine.h"
#include "hosts/RunProgram.h"
#include "shell/Shell.h"

namespace ProgramFuzz {

constexpr std::array<const char*, 5> Files = {"ZARPH.TDF", "ZARPH.ADF", "ZARPH.VDF", "ZARPH.001", "ZARPH.002"};
constexpr std::array<bool, 5> WrittenShort = {true, true, true, false, false};
constexpr size_t LengthBytes = 4;
constexpr size_t MaxFileBytes = 1 << 20;
constexpr uint8_t ZeroRun = 0x00;
constexpr size_t MaxZeroRun = 256;
constexpr int64_t KeyGapMs = 100;
constexpr const char* Tour =
    "j +4500 <Enter> <End> <Esc> <Right> <Enter> <PgDn> <Esc> <Right> <Enter> +500 x "
    "<Right> <Enter> +400 x <Right> <Enter> <Enter> <Right> <Enter> +5000";

// The file that `part` writes short, at most MaxFileBytes of it, into `file`. The bytes
// between zero runs are found with memchr and copied whole.
inline void Expand(std::string_view part, std::string& file) {
  file.clear();
  size_t at = 0;
  while (at < part.size() && file.size() < MaxFileBytes) {
    const char* const from = part.data() + at;
    const auto* zero = static_cast<const char*>(std::memchr(from, ZeroRun, part.size() - at));
    const size_t literal = zero ? size_t(zero - from) : part.size() - at;
    file.append(from, std::min(literal, MaxFileBytes - file.size()));
    if (!zero) break;
    at += literal + 1;
    const size_t count = at < part.size() ? uint8_t(part[at++]) : 0;
    file.append(std::min(count + 1, MaxFileBytes - file.size()), '\0');
  }
}

// `file` written short, as Expand reads it: what the seeds and the tests make inputs with.
inline std::string Shorten(std::string_view file) {
  std::string part;
  for (size_t at = 0; at < file.size();) {
    if (file[at] != '\0') {
      part += file[at++];
      continue;
    }
    size_t run = 1;
    while (run < MaxZeroRun && at + run < file.size() && file[at + run] == '\0') ++run;
    part += char(ZeroRun);
    part += char(run - 1);
    at += run;
  }
  return part;
}

// An input of the five files, the archives written short.
inline std::string MakeInput(const std::array<std::string, Files.size()>& files) {
  std::string lengths, parts;
  for (size_t i = 0; i < Files.size(); ++i) {
    const std::string part = WrittenShort[i] ? Shorten(files[i]) : files[i].substr(0, MaxFileBytes);
    for (size_t k = 0; k < LengthBytes; ++k) lengths += char(part.size() >> (8 * k) & 0xFF);
    parts += part;
  }
  return lengths + parts;
}

// The tour's keys, parsed once for the whole run.
inline const KeyScript& TourScript() {
  static const KeyScript script = [] {
    KeyScript parsed;
    std::string error;
    if (!ParseKeyScript(Tour, KeyGapMs, parsed, error)) __builtin_trap();
    return parsed;
  }();
  return script;
}

inline void RunInput(const uint8_t* data, size_t size) {
  ScratchMachine& machine = ScratchMachine::Get();
  size_t at = Files.size() * LengthBytes;
  if (size < at) return;
  // What the last input wrote, kept for the whole run: most inputs change one file, and a
  // part as it was, in a file no one wrote since, needs neither its file made nor written.
  struct Written {
    std::string Part;
    uint64_t Writes = 0;
    bool Valid = false;
  };
  static std::array<Written, Files.size()> written;
  for (size_t i = 0; i < Files.size(); ++i) {
    const uint8_t* field = data + i * LengthBytes;
    size_t length = size_t(field[0]) | size_t(field[1]) << 8 | size_t(field[2]) << 16 | size_t(field[3]) << 24;
    if (i + 1 == Files.size() || at + length > size) length = size - at;
    const std::string_view part(reinterpret_cast<const char*>(data + at), length);
    at += length;
    Written& last = written[i];
    if (last.Valid && last.Writes == machine.Writes(Files[i]) && part == last.Part) continue;
    std::string& file = machine.FileToWrite(Files[i]);
    if (WrittenShort[i]) {
      Expand(part, file);
    } else {
      file.assign(part.substr(0, MaxFileBytes));
    }
    last.Valid = true;
    last.Part.assign(part);
    last.Writes = machine.Writes(Files[i]);
  }
  HeadlessOptions options;
  options.Script = TourScript();
  HeadlessHost host(std::move(options));
  RunSettings settings;
  settings.DataDirectory = machine.Directory();
  settings.FilesInMemory = &machine.Files();
  settings.Outputs = {.System = nullptr, .Null = true};
  RunProgram(host, settings, [] { ShellMain(); });
  ScratchMachine::ReleaseRunAllocations();
}

}  // namespace ProgramFuzz
