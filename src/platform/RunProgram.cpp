/*
 * Carries one run from machine reset to closed trace, turning a ProgramExit thrown anywhere below
 * the entry into the result's exit code.
 */
#include "platform/RunProgram.h"

#include "platform/Trace.h"

RunResult RunProgram(Host& host, const RunSettings& settings, const std::function<void()>& entry) {
  RunResult result;
  AttachHost(&host);
  ResetMachine(settings.HeapBytes);
  ClearRunError();
  SetDataDirectory(settings.DataDirectory);
  MusicConfigure(settings.Outputs);
  if (!settings.TracePath.empty() && !OpenTrace(settings.TracePath, result.Error)) {
    result.ExitCode = 2;
    return result;
  }
  try {
    entry();
  } catch (const ProgramExit& exit) {
    result.ExitCode = exit.Code;
  } catch (...) {
    MusicShutdown();
    RetireHeap();
    CloseTrace();
    throw;
  }
  MusicShutdown();
  // Changes the generation, so a block still held after the run is forgotten when released, not
  // put back on the free list.
  RetireHeap();
  Machine().ToneHz = 0;
  TraceEvent("exit %d", result.ExitCode);
  CloseTrace();
  return result;
}
