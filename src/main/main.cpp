// zarph: the reader of Zarph Magazine Issue #2. The options choose and tune the host that
// shows the emulated PC; the program itself takes none.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "music/AudioOut.h"
#include "display/OutputFile.h"
#include "display/Png.h"
#include "texttables/ExitStatus.h"
#include "hosts/RunProgram.h"
#include "display/ScreenDump.h"
#include "hosts/headless/HeadlessHost.h"
#include "hosts/terminal/TerminalHost.h"
#include "hosts/window/WindowHost.h"
#include "main/IssueFolder.h"
#include "main/Options.h"
#include "pc/Diagnostics.h"
#include "shell/Shell.h"

#ifndef ZARPH_VERSION
#define ZARPH_VERSION "0"
#endif
// Where the install puts the sample issue; offered when the data folder holds no issue.
#ifndef ZARPH_INSTALLED_ISSUE
#define ZARPH_INSTALLED_ISSUE ""
#endif

namespace {

[[noreturn]] void UsageError(const std::string& message) {
  std::fprintf(stderr, "zarph: %s\nTry 'zarph --help' for more information.\n", message.c_str());
  std::exit(ExitUsage);
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A script typed by hand is a few kilobytes; more is a file given by mistake (an image, a log,
// a device that never ends), which would otherwise be read into memory whole.
constexpr off_t KeysFileLimitMiB = 1;
constexpr off_t KeysFileLimitBytes = KeysFileLimitMiB << 20;

const char* KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

std::string ReadKeysFile(const std::string& path) {
  const std::string what = "the key script file " + path;
  const std::string limit = std::to_string(KeysFileLimitMiB) + " MiB";
  const std::string remedy = "; give --keys-file a regular file of at most " + limit + ", or the script itself with --keys";
  // Without O_NONBLOCK, opening a pipe that nobody writes would wait here for ever.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) UsageError("cannot read " + what + ": " + std::strerror(errno) + remedy);
  struct stat info {};
  std::string error;
  if (fstat(fd, &info) != 0) {
    error = "cannot read " + what + ": " + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    error = what + " is " + KindOfFile(info.st_mode);
  } else if (info.st_size > KeysFileLimitBytes) {
    error = what + " is larger than " + limit + " (" + std::to_string(info.st_size) + " bytes)";
  }
  std::string text;
  // Read one byte past the limit: the file may have grown since fstat.
  while (error.empty() && text.size() <= size_t(KeysFileLimitBytes)) {
    char block[65536];
    const ssize_t got = read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = "cannot read " + what + ": " + std::strerror(errno);
    if (got <= 0) break;
    text.append(block, size_t(got));
  }
  if (error.empty() && text.size() > size_t(KeysFileLimitBytes)) error = what + " is larger than " + limit;
  if (close(fd) != 0 && error.empty()) error = "cannot read " + what + ": " + std::strerror(errno);
  if (!error.empty()) UsageError(error + remedy);
  return text;
}

std::string OutputRemedy(const char* option) {
  return std::string("; give ") + option + " a regular file, or a name not yet taken, in a folder that exists and "
         "that you may write to";
}

// A dump or picture asked for that could not be written; the run itself is not affected.
void ReportWriteFailure(const std::string& error, const char* option) {
  std::fprintf(stderr, "zarph: %s%s\n", error.c_str(), OutputRemedy(option).c_str());
}

// The files the run will write, looked at before it starts: a named pipe would hold the write
// at the run's end until something read it, and a link, a device or a directory is not
// written through or replaced, so they are refused at once, as the trace's are.
void CheckOutputsBeforeTheRun(const ReaderOptions& o, const KeyScript& script) {
  std::string error;
  if (o.DumpPath && !CheckOutputFile(*o.DumpPath, "the screen dump", error)) UsageError(error + OutputRemedy("--dump"));
  if (o.PngPath && !CheckOutputFile(*o.PngPath, "the picture", error)) UsageError(error + OutputRemedy("--png"));
  std::vector<std::string> names = script.DumpsAtEnd;
  for (const ScriptKey& key : script.Keys) names.insert(names.end(), key.DumpsBefore.begin(), key.DumpsBefore.end());
  for (const std::string& name : names) {
    const std::string base = o.DumpDirectory + "/" + name;
    if (!CheckOutputFile(base + ".txt", "the screen dump", error) || !CheckOutputFile(base + ".png", "the picture", error)) {
      UsageError(error + "; remove it, or name another dump or another --dump-dir");
    }
  }
}

void ReportRunError() {
  const RunErrorReport& error = LastRunError();
  if (error.Code == 0) return;
  std::fprintf(stderr, "%s\nzarph: runtime error %d: %s\nzarph: %s\n", error.Report.c_str(), error.Code,
               error.Reason.c_str(), RunErrorAdvice(error.Code, GetDataDirectory()).c_str());
}

// The run ends as it ends: the dumps and pictures are written, the runtime error and the
// host's reason are said, even when the trace was cut short on the way (StatusOfRun).
RunResult RunHeadless(const ReaderOptions& o, RunSettings settings) {
  // The folder is made as mkdir makes one: in a folder that exists, and never through a link
  // or in place of a file.
  if (!IsDirectory(o.DumpDirectory) && mkdir(o.DumpDirectory.c_str(), 0777) != 0) {
    UsageError("cannot make the dump directory " + o.DumpDirectory + ": " + std::strerror(errno) +
               "; give --dump-dir a folder that exists or one that can be made");
  }
  HeadlessOptions headless;
  const std::string script = o.KeysFile ? ReadKeysFile(*o.KeysFile) : o.Keys.value_or("");
  std::string error;
  if (!ParseKeyScript(script, o.KeyGapMs, headless.Script, error)) UsageError(error);
  CheckOutputsBeforeTheRun(o, headless.Script);
  headless.Realtime = o.Realtime;
  headless.MaxTimeMs = o.MaxTimeMs;
  headless.DumpDirectory = o.DumpDirectory;
  settings.Outputs = {.System = nullptr, .Null = true};

  HeadlessHost host(std::move(headless));
  const RunResult result = RunProgram(host, settings, [] { ShellMain(); });
  if (!result.Started) UsageError(result.Error);  // the trace could not be opened
  std::fflush(stdout);
  if (o.DumpPath && !WriteScreenDump(*o.DumpPath, error)) ReportWriteFailure(error, "--dump");
  if (o.PngPath && !WriteDisplayPng(*o.PngPath, host.NowNs(), error)) ReportWriteFailure(error, "--png");
  ReportRunError();
  if (!host.StopMessage().empty()) std::fprintf(stderr, "%s\n", host.StopMessage().c_str());
  return result;
}


// Once the terminal is the user's again: what the libraries said, as they would have said it.
void ShowDiagnostics() {
  for (const std::string& line : KeptDiagnostics()) std::fprintf(stderr, "%s\n", line.c_str());
}

// The host asked for, or the one the surroundings allow when none was.
ReaderOptions::HostKind ChosenHost(ReaderOptions::HostKind asked) {
  using HostKind = ReaderOptions::HostKind;
  if (asked != HostKind::Default) return asked;
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) return HostKind::Window;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return HostKind::Terminal;
  UsageError("there is no display and no terminal to show the magazine on; "
             "run it in a terminal, under a desktop, or with --headless");
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = ParseCommandLine({argv + 1, argv + argc});
  if (!line.Error.empty()) UsageError(line.Error);
  if (line.Asked == CommandLine::Request::Help) {
    const std::string usage = UsageText();
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    return 0;
  }
  if (line.Asked == CommandLine::Request::Version) {
    std::printf("zarph %s\n", ZARPH_VERSION);
    return 0;
  }
  const ReaderOptions& options = line.Settings;
  if (!IsDirectory(options.DataDirectory)) {
    UsageError("the data directory " + options.DataDirectory +
               " does not exist or is not a directory; give --data the folder that holds the issue's ZARPH.* files");
  }
  // Listed before the run and told after it, so that the terminal host has given the
  // terminal back and the program's screen is as it always was.
  const std::string folderNote = IssueFolderNote(options.DataDirectory, ZARPH_INSTALLED_ISSUE);
  RunSettings settings;
  settings.DataDirectory = options.DataDirectory;
  settings.TracePath = options.TracePath;

  RunResult result;
  switch (ChosenHost(options.Host)) {
    case ReaderOptions::HostKind::Headless:
      result = RunHeadless(options, settings);
      break;
    case ReaderOptions::HostKind::Window:
      result = RunWindowHost({int(options.Scale), options.Fullscreen}, settings, [] { ShellMain(); });
      ReportRunError();
      break;
    default:
      result = RunTerminalHost(settings, [] { ShellMain(); });
      ReportRunError();
      break;
  }
  if (!folderNote.empty()) std::fprintf(stderr, "%s\n", folderNote.c_str());
  if (options.Verbose) ShowDiagnostics();
  const int code = StatusOfRun(result);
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
