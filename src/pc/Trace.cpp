// The event trace file.
#include "pc/Trace.h"

#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/FileHandle.h"
#include "pc/Machine.h"

namespace {

FileHandle TraceFile;
std::string TracePath;

// The DAC run being written: its first entry, how many entries, and when it began.
struct DacRun {
  bool Open = false;
  uint8_t First = 0;
  int Count = 0;
  int64_t StartMs = 0;
};
DacRun Run;

int64_t NowMs() { return NowNs() / NsPerMs; }

}  // namespace

bool OpenTrace(const std::string& path, std::string& error) {
  FileHandle file(std::fopen(path.c_str(), "w"));
  if (!file) {
    error = "cannot write the trace file " + path + ": " + std::strerror(errno);
    return false;
  }
  TraceFile = std::move(file);
  TracePath = path;
  Run = {};
  return true;
}

bool CloseTrace(std::string& error) {
  if (!TraceFile) return true;
  FlushDacTrace();
  errno = 0;
  if (CloseWrittenFile(TraceFile)) return true;
  error = "cannot write the trace file " + TracePath + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
  return false;
}

void CloseTrace() {
  std::string ignored;
  CloseTrace(ignored);
}

bool Tracing() { return TraceFile != nullptr; }

void TraceEvent(const char* format, ...) {
  if (!TraceFile) return;
  FlushDacTrace();
  std::fprintf(TraceFile.get(), "%lld ", static_cast<long long>(NowMs()));
  va_list args;
  va_start(args, format);
  std::vfprintf(TraceFile.get(), format, args);
  va_end(args);
  std::fputc('\n', TraceFile.get());
}

void TraceDacIndex() { FlushDacTrace(); }

void TraceDacEntryWritten(uint8_t entry) {
  if (!TraceFile) return;
  if (!Run.Open) Run = {true, entry, 0, NowMs()};
  ++Run.Count;
}

void FlushDacTrace() {
  if (!TraceFile || !Run.Open) return;
  const DacRun run = Run;
  Run = {};
  std::fprintf(TraceFile.get(), "%lld dac %u %d\n", static_cast<long long>(run.StartMs),
               unsigned(run.First), run.Count);
}
