// The two ways the program ends: its own exit, and a runtime error with its report.
#include <string>

#include "pc/Machine.h"
#include "pc/Trace.h"

const RunErrorReport& LastRunError() { return Machine().LastError; }
void ClearRunError() { Machine().LastError = {}; }

void RunError(int code, std::string_view place, std::string_view reason) {
  if (Host* host = AttachedHostOrNone()) host->StopMusic();
  const std::string placeText(place);
  TraceEvent("error %d %s", code, placeText.c_str());
  const std::string report = "Runtime error " + std::to_string(code) + " at " + placeText + ".";
  WriteText(report);
  WriteLineEnd();
  Machine().LastError = {code, report, std::string(reason)};
  throw ProgramExit{code};
}

void EndProgram(int exitCode) { throw ProgramExit{exitCode}; }
