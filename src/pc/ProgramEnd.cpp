// The two ways the program ends: its own exit, and a runtime error with its report.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "pc/Machine.h"
#include "pc/Trace.h"

const RunErrorReport& LastRunError() { return Machine().LastError; }
void ClearRunError() { Machine().LastError = {}; }

void RunError(int code, std::string_view place, std::string_view reason) {
  if (Host* host = AttachedHostOrNone()) host->StopMusic();
  // The view need not end in a null byte, which the trace's %s relies on.
  const std::string placeText(place);
  TraceEvent("error %d %s", code, placeText.c_str());
  const std::string report = "Runtime error " + std::to_string(code) + " at " + placeText + ".";
  WriteText(report);
  WriteLineEnd();
  // Stored before EndRun, which does not return; the console gets only the report, not the reason.
  Machine().LastError = {code, report, std::string(reason)};
  EndRun(code);
}

void EndProgram(int exitCode) { EndRun(exitCode); }

#if defined(__cpp_exceptions)
// Unwinds the stack, so local HeapBlocks are released before RunProgram takes the code as its
// result.
void EndRun(int code) { throw ProgramExit{code}; }

// Not a ProgramExit, so RunProgram cleans up and rethrows it.
void MachineFault(const char* what) { throw std::logic_error(what); }
#else
void MachineFault(const char* what) {
  std::fprintf(stderr, "zarph: %s\n", what);
  std::abort();
}
#endif
