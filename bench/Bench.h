// What the benchmark files share: where the measured files are, and how each file puts its
// benchmarks into the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The files of `directory` whose names end in one of `endings` (case ignored), sorted.
std::vector<std::string> FilesIn(const std::string& directory, const std::vector<std::string>& endings);
std::vector<uint8_t> ReadWhole(const std::string& path);
std::string BaseName(const std::string& path);
std::string DirName(const std::string& path);

// Each registers its benchmarks, named "group/what[/file]".
void RegisterAnsiBenchmarks();
void RegisterPictureBenchmarks();
void RegisterRendererBenchmarks();
void RegisterScreenBenchmarks();
void RegisterTourBenchmarks();
