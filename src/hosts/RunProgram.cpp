/*
 * Brackets one run of the program between setup and teardown and turns its outcome into an exit
 * status. RunProgram calls BeginRun, then the entry, then FinishRun; a run ended early arrives as
 * a thrown ProgramExit. RunResult carries Started and Error on to StatusOfRun, which uses the pair
 * to tell a trace that never opened from one cut short.
 */
#include "hosts/RunProgram.h"

#include <cstdio>

#include "pc/Trace.h"

std::string RunErrorAdvice(int code, const std::string& dataDirectory) {
  const std::string check = "zarph-issue check " + dataDirectory;
  switch (code) {
    case IoFileNotFound:
      return "the issue's six files are read from " + dataDirectory +
             ": start zarph in the issue's folder or name it with --data DIR; " + check + " lists what is missing";
    case IoPathNotFound:
      return "the file's path cannot be used: name the issue's folder with --data DIR";
    case IoTooManyFiles:
      return "too many files are open: raise the limit (ulimit -n) and start zarph again";
    case IoAccessDenied:
      return "the file cannot be read: make it a regular file that you may read; " + check + " tells more";
    case IoReadError:
      return "the file is shorter than the issue needs, or damaged: " + check +
             " names what is wrong; build the issue again with zarph-issue build";
    case RuntimeOutOfMemory:
      return "the emulated PC's heap ran out, which no issue should cause: please report it with the trace of "
             "such a run (--trace FILE)";
    default:
      return check + " tells whether the issue's files are sound";
  }
}

bool BeginRun(Host& host, const RunSettings& settings, RunResult& result) {
  result = {};
  AttachHost(&host);
  ResetMachine(settings.HeapBytes);
  ClearRunError();
  SetDataDirectory(settings.DataDirectory);
  SetMemoryFolder(settings.FilesInMemory);
  MusicConfigure(settings.Outputs);
  // Tried last: on failure the host is already attached and the machine reset, yet Started stays
  // false.
  if (!settings.TracePath.empty() && !OpenTrace(settings.TracePath, result.Error)) {
    result.Error += "; give --trace a file in a folder that you may write to";
    result.ExitCode = ExitTraceCutShort;
    return false;
  }
  result.Started = true;
  return true;
}

RunResult FinishRun(int exitCode) {
  RunResult result;
  result.ExitCode = exitCode;
  result.Started = true;
  MusicShutdown();
  RetireHeap();
  Machine().ToneHz = 0;
  // Traced before CloseTrace, so that the exit status still gets into the file.
  TraceEvent("exit %d", result.ExitCode);
  if (std::string error; !CloseTrace(error)) result.Error = error;
  return result;
}

int StatusOfRun(const RunResult& result) {
  // A trace that never opened already has ExitTraceCutShort as its ExitCode, so it passes through
  // without the message below. With Started true, an Error and ExitCode 3, the message names 3 and
  // the caller gets ExitTraceCutShort.
  if (!result.Started || result.Error.empty()) return result.ExitCode;
  std::fprintf(stderr, "zarph: %s; the trace ends where the write failed\n"
                       "zarph: the run itself ended with status %d; zarph ends with status %d, as its trace is cut short\n",
               result.Error.c_str(), result.ExitCode, ExitTraceCutShort);
  return ExitTraceCutShort;
}

#if defined(__cpp_exceptions)
RunResult RunProgram(Host& host, const RunSettings& settings, const std::function<void()>& entry) {
  RunResult result;
  if (!BeginRun(host, settings, result)) return result;
  int exitCode = 0;
  try {
    entry();
  } catch (const ProgramExit& exit) {
    exitCode = exit.Code;
  } catch (...) {
    // Any other exception still stops the music and closes the trace, but no exit status is
    // traced.
    MusicShutdown();
    RetireHeap();
    CloseTrace();
    throw;
  }
  return FinishRun(exitCode);
}
#endif
