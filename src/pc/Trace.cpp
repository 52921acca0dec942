// The event trace file.
#include "pc/Trace.h"

#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/Diagnostics.h"
#include "pc/FileHandle.h"
#include "pc/Machine.h"

namespace {

TraceState& Trace() { return Connections().Trace; }

int64_t NowMs() { return NowNs() / NsPerMs; }

// What the libraries said since the last event, at the time it is written out: they may say
// it on any thread, and only the program's thread writes the trace.
void TraceDiagnostics(FILE* file) {
  for (const std::string& line : TakeUntracedDiagnostics()) {
    std::fprintf(file, "%lld diagnostic %s\n", static_cast<long long>(NowMs()), line.c_str());
  }
}

}  // namespace

bool OpenTrace(const std::string& path, std::string& error) {
  FileHandle file(std::fopen(path.c_str(), "w"));
  if (!file) {
    error = "cannot write the trace file " + path + ": " + std::strerror(errno);
    return false;
  }
  Trace().File = std::move(file);
  Trace().Path = path;
  Trace().Run = {};
  return true;
}

bool CloseTrace(std::string& error) {
  TraceState& trace = Trace();
  if (!trace.File) return true;
  FlushDacTrace();
  TraceDiagnostics(trace.File.get());
  errno = 0;
  if (CloseWrittenFile(trace.File)) return true;
  error = "cannot write the trace file " + trace.Path + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
  return false;
}

void CloseTrace() {
  std::string ignored;
  CloseTrace(ignored);
}

bool Tracing() { return Trace().File != nullptr; }

void TraceEvent(const char* format, ...) {
  FILE* file = Trace().File.get();
  if (file == nullptr) return;
  FlushDacTrace();
  TraceDiagnostics(file);
  std::fprintf(file, "%lld ", static_cast<long long>(NowMs()));
  va_list args;
  va_start(args, format);
  std::vfprintf(file, format, args);
  va_end(args);
  std::fputc('\n', file);
}

void TraceDacIndex() { FlushDacTrace(); }

void TraceDacEntryWritten(uint8_t entry) {
  TraceState& trace = Trace();
  if (!trace.File) return;
  if (!trace.Run.Open) trace.Run = {true, entry, 0, NowMs()};
  ++trace.Run.Count;
}

void FlushDacTrace() {
  TraceState& trace = Trace();
  if (!trace.File || !trace.Run.Open) return;
  const DacTraceRun run = trace.Run;
  trace.Run = {};
  std::fprintf(trace.File.get(), "%lld dac %u %d\n", static_cast<long long>(run.StartMs),
               unsigned(run.First), run.Count);
}
