#include "pc/Diagnostics.h"

#include <algorithm>
#include <cstdio>

#include "pc/SharedLock.h"

namespace {

// A library that repeats itself in a loop (a device failing every buffer) must not fill the
// memory: past this many entries only the count of those left out grows.
constexpr size_t MaxKeptDiagnostics = 1000;
// Longer lines are cut: the trace stays one readable line per event.
constexpr size_t MaxDiagnosticLength = 400;

struct DiagnosticLog {
  SharedMutex Lock;
  std::vector<std::string> Lines;  // guarded by Lock
  size_t Traced = 0;
  size_t LeftOut = 0;
};

DiagnosticLog& Log() {
  static DiagnosticLog log;
  return log;
}

std::string Safe(std::string_view line) {
  std::string shown;
  for (const char byte : line) {
    if (shown.size() >= MaxDiagnosticLength) break;
    const auto code = static_cast<unsigned char>(byte);
    if (code >= 0x20 && code < 0x7F) {
      shown += byte;
    } else if (byte == '\t') {
      shown += ' ';
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned{code});
      shown += escaped;
    }
  }
  return shown;
}

void Keep(DiagnosticLog& log, std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  if (line.empty()) return;
  if (log.Lines.size() >= MaxKeptDiagnostics) {
    ++log.LeftOut;
    return;
  }
  log.Lines.push_back(Safe(line));
}

}  // namespace

void ReportDiagnostic(std::string_view text) {
  DiagnosticLog& log = Log();
  const SharedLock lock(log.Lock);
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    Keep(log, text.substr(start, end - start));
    start = end + 1;
  }
}

std::vector<std::string> KeptDiagnostics() {
  DiagnosticLog& log = Log();
  const SharedLock lock(log.Lock);
  std::vector<std::string> lines = log.Lines;
  if (log.LeftOut != 0) lines.push_back("(" + std::to_string(log.LeftOut) + " more diagnostics were not kept)");
  return lines;
}

std::vector<std::string> TakeUntracedDiagnostics() {
  DiagnosticLog& log = Log();
  const SharedLock lock(log.Lock);
  std::vector<std::string> lines(log.Lines.begin() + static_cast<std::ptrdiff_t>(log.Traced), log.Lines.end());
  log.Traced = log.Lines.size();
  return lines;
}
