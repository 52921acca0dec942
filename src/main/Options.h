// The command line of zarph: which host shows the emulated PC and how it is tuned. The
// parser only reads; checking the named files and folders is left to the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "automation/ScriptClock.h"

struct ReaderOptions {
  enum class HostKind { Default, Window, Terminal, Headless };

  HostKind Host = HostKind::Default;
  std::string DataDirectory = ".";
  std::string TracePath;
  int64_t Scale = 0;  // 0: the window host picks the largest that fits
  bool Fullscreen = false;
  bool Verbose = false;  // the libraries' diagnostics on standard error after the run
  std::optional<std::string> Keys, KeysFile, DumpPath, PngPath;
  std::string DumpDirectory = ".";
  int64_t KeyGapMs = 1000;
  int64_t MaxTimeMs = DefaultTimeLimitMs;
  bool Realtime = false;

  bool operator==(const ReaderOptions&) const = default;
};

struct CommandLine {
  // --help and --version answer at once, whatever follows them.
  enum class Request { Run, Help, Version };

  Request Asked = Request::Run;
  ReaderOptions Settings;
  std::string Error;  // a usage error; when given, Asked and Settings mean nothing
};

// ARGUMENTS without the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// What --help prints.
std::string UsageText();
