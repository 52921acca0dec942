// The program as the page starts it: the exports zarph.js calls, and the end of the run
// through the page (the browser's build has no exceptions to carry it to RunProgram).
//
// The page writes the address's options into the buffer zarph_buffer gives, calls zarph_run,
// and calls it again each time a wait of the program is over (asyncify rewinds the stack
// into the wait); when the program ends, its stack is unwound for good and the page calls
// zarph_finish.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "automation/KeyScript.h"
#include "texttables/ExitStatus.h"
#include "hosts/RunProgram.h"
#include "hosts/browser/BrowserHost.h"
#include "hosts/browser/PageImports.h"
#include "music/web/PageAudio.h"
#include "shell/Shell.h"

namespace {

// The folders the page's file system offers (zarph.js): the issue's files, read-only, and an
// empty one the trace is written into.
constexpr const char* IssueFolder = "/issue";
constexpr const char* TracePath = "/out/trace.txt";

// zarph_run's flags, from the address.
constexpr uint32_t RunWithScript = 1;
constexpr uint32_t RunWithTrace = 2;
constexpr uint32_t RunWithSound = 4;
constexpr uint32_t RunWithDump = 8;

std::vector<char> Buffer;
std::vector<char> PauseArea;
std::optional<BrowserHost> PageHost;
bool DumpWhenDone = false;

void Report(const std::string& text) { PageReport(text.data(), uint32_t(text.size())); }

}  // namespace

void EndRun(int code) { PageEndRun(code); }

extern "C" {

// A buffer of `size` bytes for the page to write the key script into.
__attribute__((export_name("zarph_buffer"))) char* ZarphBuffer(uint32_t size) {
  Buffer.assign(size, '\0');
  return Buffer.data();
}

// Room of `size` bytes where asyncify keeps the program's stack while it is paused.
__attribute__((export_name("zarph_pause_area"))) char* ZarphPauseArea(uint32_t size) {
  PauseArea.assign(size, '\0');
  return PauseArea.data();
}

// Runs the program: the key script (scriptLength bytes of the buffer, with `flags` having
// RunWithScript) pressed `keyGapMs` apart, the entry `openMenu`.`openItem` opened after the
// intro unless both are 0, and the time limit `maxTimeMs` when it is not negative. Returns
// ExitUsage when the options are refused; otherwise it returns when the program pauses or
// ends, which the page tells by asyncify's state.
__attribute__((export_name("zarph_run"))) int ZarphRun(uint32_t scriptLength, double keyGapMs, uint32_t flags,
                                                      uint32_t openMenu, uint32_t openItem, double maxTimeMs) {
  BrowserOptions options;
  if (!(keyGapMs >= 0 && keyGapMs <= double(LongestKeyGapMs) && keyGapMs == double(int64_t(keyGapMs)))) {
    Report("gap takes a whole number of ms from 0 to " + std::to_string(LongestKeyGapMs) + ", as --key-gap does");
    return ExitUsage;
  }
  if (flags & RunWithScript) {
    KeyScript script;
    std::string error;
    const std::string_view text(Buffer.data(), std::min<size_t>(scriptLength, Buffer.size()));
    if (!ParseKeyScript(text, int64_t(keyGapMs), script, error)) {
      Report(error);
      return ExitUsage;
    }
    options.Script = std::move(script);
  }
  std::string error;
  if ((openMenu != 0 || openItem != 0) && !KeysToOpen(int(openMenu), int(openItem), options.OpenKeys, error)) {
    Report(error);
    return ExitUsage;
  }
  if (maxTimeMs >= 0) {
    if (!CheckTimeLimit(maxTimeMs, error)) {
      Report(error);
      return ExitUsage;
    }
    options.MaxTimeMs = int64_t(maxTimeMs);
  }
  DumpWhenDone = (flags & RunWithDump) != 0;
  PageHost.emplace(std::move(options));

  RunSettings settings;
  settings.DataDirectory = IssueFolder;
  if (flags & RunWithTrace) settings.TracePath = TracePath;
  if (flags & RunWithSound) settings.Outputs.System = &PageAudio();
  RunResult result;
  if (!BeginRun(*PageHost, settings, result)) {
    Report(result.Error);
    return result.ExitCode;
  }
  ShellMain();
}

// The program ended with `exitCode` (through EndRun): the run is finished, the last screen
// drawn and dumped for the page when it asked. Returns the run's exit status.
__attribute__((export_name("zarph_finish"))) int ZarphFinish(int exitCode) {
  const RunResult result = FinishRun(exitCode);
  if (!result.Error.empty()) Report(result.Error);
  PageHost->ShowNow();
  if (DumpWhenDone) PageHost->DumpForPage();
  return result.ExitCode;
}

// After zarph_finish, now and then: the page's milliseconds until it should call again, -1
// when the screen will not change any more.
__attribute__((export_name("zarph_after_end"))) double ZarphAfterEnd() {
  return PageHost ? PageHost->BlinkAfterEnd() : -1;
}

}  // extern "C"
