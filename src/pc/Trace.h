// The event trace: one line per event, "<ms> <event> <arguments>", written when the user
// asks for it with --trace. Times are the host's clock in whole milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/FileHandle.h"

// The DAC run being written: its first entry, how many entries, and when it began.
struct DacTraceRun {
  bool Open = false;
  uint8_t First = 0;
  int Count = 0;
  int64_t StartMs = 0;
};

struct TraceState {
  FileHandle File;
  std::string Path;
  DacTraceRun Run;
  // Why the trace stopped during the run, for its close to report; empty while it goes on.
  std::string Failure;
};

bool OpenTrace(const std::string& path, std::string& error);
// Ends the trace; false, with `error` set, when the file did not take all of it (a full disk).
// A write that fails during the run stops the trace there, and its close reports that.
bool CloseTrace(std::string& error);
// Ends the trace where a failure to write it has nowhere to go (a run ending by an exception).
void CloseTrace();
bool Tracing();

// printf-style; the time is put in front.
void TraceEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The DAC data port reports its writes here; they are traced as runs ("dac FIRST COUNT")
// when the run ends: at the next index write, at any other event, or at the end.
void TraceDacIndex();
void TraceDacEntryWritten(uint8_t entry);
// `count` entries written one after another from `first` on, as that many calls of the above.
void TraceDacEntriesWritten(uint8_t first, size_t count);
void FlushDacTrace();
