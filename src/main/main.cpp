// zarph: the reader of Zarph Magazine Issue #2. The options choose and tune the host that
// shows the emulated PC; the program itself takes none.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "music/AudioOut.h"
#include "display/Png.h"
#include "hosts/RunProgram.h"
#include "display/ScreenDump.h"
#include "hosts/headless/HeadlessHost.h"
#include "hosts/terminal/TerminalHost.h"
#include "hosts/window/WindowHost.h"
#include "shell/Shell.h"

#ifndef ZARPH_VERSION
#define ZARPH_VERSION "0"
#endif

namespace {

constexpr int ExitUsage = 2;

constexpr std::string_view Usage =
    "Usage: zarph [OPTION]...\n"
    "Read Zarph Magazine Issue #2: its six files are read from the current directory.\n"
    "\n"
    "Hosts (default: a window when a display is available, else the terminal):\n"
    "  --window              show the magazine in a window\n"
    "  --terminal            show the magazine in this terminal\n"
    "  --headless            run without showing anything, pressing scripted keys\n"
    "\n"
    "Options for every host:\n"
    "  --data DIR            read the magazine's files from DIR\n"
    "  --trace FILE          write the event trace to FILE\n"
    "  --scale N             window size as a multiple of 720 x 540\n"
    "  --fullscreen          start the window in full screen (Alt+Enter toggles)\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n"
    "\n"
    "Options of the headless host:\n"
    "  --keys SCRIPT         the keys to press, e.g. \"j +2000 <Down> <Enter>\"\n"
    "  --keys-file FILE      read the key script from FILE\n"
    "  --key-gap MS          time between two keys when the script gives none (1000)\n"
    "  --dump FILE           write a screen dump to FILE when the program ends\n"
    "  --png FILE            write the final frame to FILE as PNG\n"
    "  --dump-dir DIR        where dump:NAME in the script writes NAME.txt and NAME.png\n"
    "  --max-time MS         stop after this much virtual time (600000)\n"
    "  --realtime            run the headless host on the real clock\n"
    "\n"
    "Exit status:\n"
    "  0                     the magazine ended by itself (Quit, a failed music start)\n"
    "  1                     no window could be opened\n"
    "  2                     a usage error; also runtime error 2, a missing file\n"
    "  3-203                 a runtime error: its code (3, 4, 5, 100, 103, 203)\n"
    "  124                   the headless host's --max-time ran out\n"
    "  125                   the headless host's key script was used up\n"
    "  128+N                 the terminal host was ended by signal N\n"
    "\n"
    "The keys, the files and the runtime errors: man 6 zarph.\n";

struct Options {
  enum class HostKind { Default, Window, Terminal, Headless } Host = HostKind::Default;
  std::string DataDirectory = ".";
  std::string TracePath;
  std::optional<std::string> Keys, KeysFile, DumpPath, PngPath;
  std::string DumpDirectory = ".";
  int64_t KeyGapMs = 1000;
  int64_t MaxTimeMs = 600000;
  bool Realtime = false;
  bool Fullscreen = false;
  int Scale = 0;
  std::vector<std::string> HeadlessOnly;  // headless options given, for a clear error
};

[[noreturn]] void UsageError(const std::string& message) {
  std::fprintf(stderr, "zarph: %s\nTry 'zarph --help' for more information.\n", message.c_str());
  std::exit(ExitUsage);
}

int64_t ParseCount(const std::string& option, const std::string& text, int64_t low, int64_t high) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high) {
    UsageError(option + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
               ", not \"" + text + "\"");
  }
  return value;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
    }
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= args.size()) UsageError(name + " needs a value");
      return args[++i];
    };
    auto headless = [&]() { o.HeadlessOnly.push_back(name); };
    if (name == "--help") {
      std::fwrite(Usage.data(), 1, Usage.size(), stdout);
      std::exit(0);
    } else if (name == "--version") {
      std::printf("zarph %s\n", ZARPH_VERSION);
      std::exit(0);
    } else if (name == "--window") {
      o.Host = Options::HostKind::Window;
    } else if (name == "--terminal") {
      o.Host = Options::HostKind::Terminal;
    } else if (name == "--headless") {
      o.Host = Options::HostKind::Headless;
    } else if (name == "--data") {
      o.DataDirectory = value();
    } else if (name == "--trace") {
      o.TracePath = value();
    } else if (name == "--scale") {
      o.Scale = int(ParseCount(name, value(), 1, 16));
    } else if (name == "--fullscreen") {
      o.Fullscreen = true;
    } else if (name == "--keys") {
      o.Keys = value(), headless();
    } else if (name == "--keys-file") {
      o.KeysFile = value(), headless();
    } else if (name == "--key-gap") {
      o.KeyGapMs = ParseCount(name, value(), 0, 86'400'000), headless();
    } else if (name == "--dump") {
      o.DumpPath = value(), headless();
    } else if (name == "--png") {
      o.PngPath = value(), headless();
    } else if (name == "--dump-dir") {
      o.DumpDirectory = value(), headless();
    } else if (name == "--max-time") {
      o.MaxTimeMs = ParseCount(name, value(), 1, 86'400'000), headless();
    } else if (name == "--realtime") {
      o.Realtime = true, headless();
    } else {
      UsageError("unknown option \"" + args[i] + "\"");
    }
  }
  if (o.Keys && o.KeysFile) UsageError("give the key script with --keys or --keys-file, not both");
  if (!o.HeadlessOnly.empty() && o.Host != Options::HostKind::Headless) {
    UsageError(o.HeadlessOnly.front() + " is an option of the headless host: add --headless");
  }
  return o;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ReadKeysFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    UsageError("cannot read the key script file " + path + ": " + std::strerror(errno) +
               "; give --keys-file a file that exists, or the script itself with --keys");
  }
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A dump or picture asked for that could not be written; the run itself is not affected.
void ReportWriteFailure(const std::string& error, const char* option) {
  std::fprintf(stderr, "zarph: %s; give %s a file in a folder that exists and that you may write to\n", error.c_str(),
               option);
}

void ReportRunError() {
  const RunErrorReport& error = LastRunError();
  if (error.Code == 0) return;
  std::fprintf(stderr, "%s\nzarph: runtime error %d: %s\nzarph: %s\n", error.Report.c_str(), error.Code,
               error.Reason.c_str(), RunErrorAdvice(error.Code, GetDataDirectory()).c_str());
}

int RunHeadless(const Options& o, RunSettings settings) {
  if (!IsDirectory(o.DumpDirectory)) {
    UsageError("the dump directory " + o.DumpDirectory + " does not exist: make it first, or give --dump-dir a folder "
               "that exists");
  }
  HeadlessOptions headless;
  const std::string script = o.KeysFile ? ReadKeysFile(*o.KeysFile) : o.Keys.value_or("");
  std::string error;
  if (!ParseKeyScript(script, o.KeyGapMs, headless.Script, error)) UsageError(error);
  headless.Realtime = o.Realtime;
  headless.MaxTimeMs = o.MaxTimeMs;
  headless.DumpDirectory = o.DumpDirectory;
  settings.Outputs = {.System = nullptr, .Null = true};

  HeadlessHost host(std::move(headless));
  const RunResult result = RunProgram(host, settings, [] { ShellMain(); });
  if (!result.Error.empty()) UsageError(result.Error);
  std::fflush(stdout);
  if (o.DumpPath && !WriteScreenDump(*o.DumpPath, error)) ReportWriteFailure(error, "--dump");
  if (o.PngPath && !WriteDisplayPng(*o.PngPath, host.NowNs(), error)) ReportWriteFailure(error, "--png");
  ReportRunError();
  if (!host.StopMessage().empty()) std::fprintf(stderr, "%s\n", host.StopMessage().c_str());
  return result.ExitCode;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  if (!IsDirectory(options.DataDirectory)) {
    UsageError("the data directory " + options.DataDirectory +
               " does not exist or is not a directory; give --data the folder that holds the issue's ZARPH.* files");
  }
  RunSettings settings;
  settings.DataDirectory = options.DataDirectory;
  settings.TracePath = options.TracePath;

  Options::HostKind kind = options.Host;
  if (kind == Options::HostKind::Default) {
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    const bool terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    if (display) {
      kind = Options::HostKind::Window;
    } else if (terminal) {
      kind = Options::HostKind::Terminal;
    } else {
      UsageError("there is no display and no terminal to show the magazine on; "
                 "run it in a terminal, under a desktop, or with --headless");
    }
  }
  int code = 0;
  switch (kind) {
    case Options::HostKind::Headless:
      code = RunHeadless(options, settings);
      break;
    case Options::HostKind::Window:
      code = RunWindowHost({options.Scale, options.Fullscreen}, settings, [] { ShellMain(); });
      ReportRunError();
      break;
    default:
      code = RunTerminalHost(settings, [] { ShellMain(); });
      ReportRunError();
      break;
  }
  if (AudioOut::OutputLeftOpen()) {
    // A sound output hung and was left open: its thread may be stuck in a write that the
    // usual end of the process would wait for (flushing the output's buffers, say). What is
    // the program's own is written by now, so the process ends at once.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
  }
  return code;
}
