// The whole program: the headless host tours every menu entry of the sample issue (every
// article paged to its end, every ANSI screen and picture looked at, the three dialogs, Quit),
// about five minutes of the program's own time. Measured from outside, as a user runs it:
// the wall time of the process and its peak resident memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/Bench.h"
#include "support/Process.h"
#include "support/MenuTour.h"

namespace {

std::string TourScript() {
  const std::string reading = "<PgDn> <PgDn> <PgDn> <End> <Home> <Esc> ";
  return TourKeys({.Start = "j +5000 ",
                   .AtInfo = reading,
                   .AtArticle = reading,
                   .AtScreen = "+10000 x ",
                   .AtPicture = "+9000 x ",
                   .Finish = std::string(ConfigAndQuit) + "+6000"});
}

struct RunResult {
  int Status = -1;
  double WallSeconds = 0;
  long PeakKiB = 0;
};

RunResult RunTour(const std::string& keysFile, const std::string& trace) {
  std::vector<std::string> args = {ZARPH_BINARY, "--headless", "--data", ZARPH_SAMPLE_ISSUE, "--keys-file", keysFile};
  if (!trace.empty()) args.insert(args.end(), {"--trace", trace});
  RunResult result;
  rusage usage{};
  const auto start = std::chrono::steady_clock::now();
  result.Status = RunProcess(std::move(args), {}, "/dev/null", "", &usage);
  result.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.PeakKiB = usage.ru_maxrss;
  return result;
}

// The program's own time at its end: the first field of the trace's last event.
double ProgramSeconds(const std::string& trace) {
  std::ifstream in(trace);
  std::string line, last;
  while (std::getline(in, line)) {
    if (!line.empty()) last = line;
  }
  return last.empty() ? 0 : std::stod(last) / 1000;
}

void HeadlessTour(benchmark::State& state) {
  char pattern[] = "/tmp/zarph-tour-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("cannot make a scratch directory");
    return;
  }
  const std::string directory = pattern;
  const std::string keysFile = directory + "/tour.keys", trace = directory + "/trace.txt";
  std::ofstream(keysFile) << TourScript() << "\n";

  // One run with the trace, outside the timing, tells the program's own time.
  const RunResult traced = RunTour(keysFile, trace);
  const double programSeconds = ProgramSeconds(trace);
  long peakKiB = 0;
  for (auto _ : state) {
    const RunResult run = RunTour(keysFile, "");
    if (run.Status != 0 || traced.Status != 0) {
      state.SkipWithError(("the tour ended with status " + std::to_string(run.Status)).c_str());
      break;
    }
    state.SetIterationTime(run.WallSeconds);
    peakKiB = std::max(peakKiB, run.PeakKiB);
  }
  state.counters["peak_MiB"] = double(peakKiB) / 1024;
  state.counters["program_s"] = programSeconds;
  std::remove(keysFile.c_str());
  std::remove(trace.c_str());
  rmdir(directory.c_str());
}

}  // namespace

void RegisterTourBenchmarks() {
  benchmark::RegisterBenchmark("tour/headless, every menu entry", HeadlessTour)->UseManualTime()->Unit(benchmark::kMillisecond);
}
