// One run of the program on the emulated PC, shown by a host.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pc/Machine.h"
#include "music/Music.h"

struct RunSettings {
  std::string DataDirectory = ".";
  const MemoryFolder* FilesInMemory = nullptr;  // set: the data folder, DataDirectory its name
  std::string TracePath;  // empty: no trace
  uint32_t HeapBytes = FullHeapBytes;
  MusicOutputs Outputs;
};

struct RunResult {
  int ExitCode = 0;
  std::string Error;  // set when the trace file cannot be written: the run could not start, or its trace is cut short
};

// Powers the machine on, runs `entry` (the program) until it ends however it ends, and
// leaves the machine as the program left it for the host to show or dump. The music is
// stopped whatever happened.
RunResult RunProgram(Host& host, const RunSettings& settings, const std::function<void()>& entry);

// RunProgram's two halves, for a host whose build has no exceptions (the program ends through
// its EndRun): BeginRun powers the machine on and opens the trace (false, with `result` set,
// when the trace cannot be opened: the program must not run); FinishRun ends the run that the
// program ended with `exitCode`.
bool BeginRun(Host& host, const RunSettings& settings, RunResult& result);
RunResult FinishRun(int exitCode);

// What the user can do about a runtime error of `code` in a run on `dataDirectory`: one
// sentence for the line after the error's report on standard error or in a message box.
std::string RunErrorAdvice(int code, const std::string& dataDirectory);
