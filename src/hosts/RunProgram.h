// One run of the program on the emulated PC, shown by a host.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "texttables/ExitStatus.h"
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
  int ExitCode = 0;      // the program's own status, or the host's when the host ended the run
  bool Started = false;  // false: the program did not run (its trace could not be opened, say)
  std::string Error;     // set when the trace file cannot be written: the run could not start, or its trace is cut short
};

// A run that a host could not start (no window, no terminal, a usage error it said), ending
// with `exitCode`.
inline RunResult RunNotStarted(int exitCode) {
  RunResult result;
  result.ExitCode = exitCode;
  return result;
}

// What zarph ends with, once the host has given the screen back and everything else of the
// run is written and said: the run's own status, unless the trace was cut short. A trace that
// stops part of the way is a record that cannot be trusted, so the run fails with
// ExitTraceCutShort, as it fails when the trace cannot be opened; the run's own status is
// not lost but said on standard error, last, beside the trace's failure.
int StatusOfRun(const RunResult& result);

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
