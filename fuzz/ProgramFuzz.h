// The whole program in the headless host, on fuzzed ZARPH.TDF, .ADF, .VDF, .001 and .002 and
// a fixed tour of keys: it must end as the program ends (normally, quietly, or with a runtime
// error), never otherwise. The input holds five 32-bit little-endian lengths, then the five
// files one after another; what is left over goes to the last of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/ScratchMachine.h"
#include "hosts/RunProgram.h"
#include "shell/Shell.h"

namespace ProgramFuzz {

constexpr std::array<const char*, 5> Files = {"ZARPH.TDF", "ZARPH.ADF", "ZARPH.VDF", "ZARPH.001", "ZARPH.002"};
constexpr int64_t KeyGapMs = 100;
constexpr const char* Tour =
    "j +4500 <Enter> <End> <Esc> <Right> <Enter> <PgDn> <Esc> <Right> <Enter> +500 x "
    "<Right> <Enter> +400 x <Right> <Enter> <Enter> <Right> <Enter> +5000";

inline void RunInput(const uint8_t* data, size_t size) {
  ScratchMachine& machine = ScratchMachine::Get();
  size_t at = Files.size() * 4;
  if (size < at) return;
  for (size_t i = 0; i < Files.size(); ++i) {
    const uint8_t* field = data + i * 4;
    size_t length = size_t(field[0]) | size_t(field[1]) << 8 | size_t(field[2]) << 16 | size_t(field[3]) << 24;
    if (i + 1 == Files.size() || at + length > size) length = size - at;
    machine.PutFile(Files[i], data + at, length);
    at += length;
  }
  HeadlessOptions options;
  std::string error;
  if (!ParseKeyScript(Tour, KeyGapMs, options.Script, error)) __builtin_trap();
  HeadlessHost host(std::move(options));
  RunSettings settings;
  settings.DataDirectory = machine.Directory();
  settings.Outputs = {.System = nullptr, .Null = true};
  RunProgram(host, settings, [] { ShellMain(); });
}

}  // namespace ProgramFuzz
