// The benchmark program: every group registered, run by Google Benchmark, and at the end the
// picture loader's speed against SDL2_image's on each file as a ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "bench/Bench.h"

namespace {

constexpr const char* Ours = "ours";

// The console's report, and a note of every "GROUP/WHO/FILE" rate, so that at the end each
// group's own code stands beside its peer on each file as a ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions, the median stands for the file, a slow outlier of a loaded machine
      // moving it no more than a fast one; without, the one run does.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const auto rate = run.counters.find("bytes_per_second");
      if (rate == run.counters.end()) continue;
      const std::string name = run.run_name.function_name;
      const size_t first = name.find('/'), second = name.find('/', first + 1);
      if (first == std::string::npos || second == std::string::npos) continue;
      Group& group = groups_[name.substr(0, first)];
      const std::string who = name.substr(first + 1, second - first - 1), file = name.substr(second + 1);
      if (who == Ours) {
        group.Ours[file] = rate->second;
      } else {
        group.Peer = who;
        group.Theirs[file] = rate->second;
      }
    }
  }

  void Finalize() override {
    for (const auto& [name, group] : groups_) {
      if (group.Peer.empty()) continue;
      std::printf("\n%s: ours against %s, the same files in the same run (MB = 10^6 bytes)\n", name.c_str(),
                  group.Peer.c_str());
      std::printf("%-48s %10s %10s %8s\n", "file", "ours MB/s", "peer MB/s", "ratio");
      for (const auto& [file, ours] : group.Ours) {
        const auto theirs = group.Theirs.find(file);
        if (theirs == group.Theirs.end() || theirs->second <= 0) continue;
        std::printf("%-48s %10.1f %10.1f %7.2fx\n", file.c_str(), ours / 1e6, theirs->second / 1e6,
                    ours / theirs->second);
      }
    }
    ConsoleReporter::Finalize();
  }

 private:
  struct Group {
    std::string Peer;
    std::map<std::string, double> Ours, Theirs;
  };
  std::map<std::string, Group> groups_;
};

}  // namespace

std::vector<std::string> FilesIn(const std::string& directory, const std::vector<std::string>& endings) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (!entry.is_regular_file()) continue;
    std::string name = entry.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const std::string& ending : endings) {
      if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
        files.push_back(entry.path().string());
        break;
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }
std::string DirName(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

int main(int argc, char** argv) {
  RegisterAnsiBenchmarks();
  RegisterPictureBenchmarks();
  RegisterRendererBenchmarks();
  RegisterScreenBenchmarks();
  RegisterTourBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
