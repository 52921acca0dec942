// The event trace file.
#include "pc/Trace.h"

#include <fcntl.h>
#include <unistd.h>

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

std::string CannotWrite(const std::string& path, int error) {
  return "cannot write the trace file " + path + (error != 0 ? std::string(": ") + std::strerror(error) : "");
}

// After a write the stream refused, nothing more is written: what follows could not be
// trusted to reach the file in order, and each later write would only fail again.
void StopOnFailedWrite(TraceState& trace) {
  if (std::ferror(trace.File.get()) == 0) return;
  trace.Failure = CannotWrite(trace.Path, errno);
  trace.Run = {};
  std::fclose(trace.File.release());  // the stream has failed already; its close can tell no more
}

// The trace file opened for writing as fopen's "w" opens it, but without waiting: a named
// pipe that no one reads would hold the open until someone did, and the program with it.
// One that someone reads is written as a file is, each write waiting for room.
FileHandle OpenForTrace(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    error = errno == ENXIO ? CannotWrite(path, 0) + ": it is a named pipe that nothing reads"
                           : CannotWrite(path, errno);
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  FileHandle file(flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "w") : nullptr);
  if (!file) {
    error = CannotWrite(path, errno);
    close(fd);
  }
  return file;
}

}  // namespace

bool OpenTrace(const std::string& path, std::string& error) {
  FileHandle file = OpenForTrace(path, error);
  if (!file) return false;
  Trace().File = std::move(file);
  Trace().Path = path;
  Trace().Run = {};
  Trace().Failure.clear();
  return true;
}

bool CloseTrace(std::string& error) {
  TraceState& trace = Trace();
  if (!trace.Failure.empty()) {
    error = std::move(trace.Failure);
    trace.Failure.clear();
    return false;
  }
  if (!trace.File) return true;
  FlushDacTrace();
  if (!trace.File) return CloseTrace(error);  // that write failed
  TraceDiagnostics(trace.File.get());
  errno = 0;
  if (CloseWrittenFile(trace.File)) return true;
  error = CannotWrite(trace.Path, errno);
  return false;
}

void CloseTrace() {
  std::string ignored;
  CloseTrace(ignored);
}

bool Tracing() { return Trace().File != nullptr; }

void TraceEvent(const char* format, ...) {
  FlushDacTrace();  // may find the file full and stop the trace
  FILE* file = Trace().File.get();
  if (file == nullptr) return;
  TraceDiagnostics(file);
  std::fprintf(file, "%lld ", static_cast<long long>(NowMs()));
  va_list args;
  va_start(args, format);
  std::vfprintf(file, format, args);
  va_end(args);
  std::fputc('\n', file);
  StopOnFailedWrite(Trace());
}

void TraceDacIndex() { FlushDacTrace(); }

void TraceDacEntryWritten(uint8_t entry) { TraceDacEntriesWritten(entry, 1); }

void TraceDacEntriesWritten(uint8_t first, size_t count) {
  TraceState& trace = Trace();
  if (!trace.File || count == 0) return;
  if (!trace.Run.Open) trace.Run = {true, first, 0, NowMs()};
  trace.Run.Count += int(count);
}

void FlushDacTrace() {
  TraceState& trace = Trace();
  if (!trace.File || !trace.Run.Open) return;
  const DacTraceRun run = trace.Run;
  trace.Run = {};
  std::fprintf(trace.File.get(), "%lld dac %u %d\n", static_cast<long long>(run.StartMs),
               unsigned(run.First), run.Count);
  StopOnFailedWrite(trace);
}
