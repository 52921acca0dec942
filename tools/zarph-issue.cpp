// zarph-issue: builds, checks and extracts the six data files of an issue of the magazine,
// and publishes an issue as a web page.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "texttables/ExitStatus.h"
#include "issuelib/Catalogue.h"
#include "issuelib/IssueBuild.h"
#include "issuelib/IssueCheck.h"
#include "issuelib/IssueExtract.h"
#include "issuelib/IssueWeb.h"
#include "issuelib/ShownText.h"
#include "issuelib/TitlesFile.h"
#include "issuelib/IssueWarnings.h"

#ifndef ZARPH_VERSION
// Runs one command a call: main takes the command from the first argument and hands the rest to
// Build, Check, Extract or Web. Each of these sorts its arguments into options and folders, checks
// the number of folders, calls the issuelib function that does the work, and turns the result into
// printed messages and an exit status. Messages about failures and warnings go to stderr, while
// check's faults and its summary go to stdout. Wrong usage does not come back through these
// returns: UsageError ends the process on the spot.
#define ZARPH_VERSION "0"
#endif

namespace {

// Printed with fputs, so it is plain text and not a format string. The option names and exit
// status numbers are written out here by hand, so a change to a parser below or to the Exit
// constants has to be carried over.
constexpr const char* Usage =
    "Usage: zarph-issue build SOURCES OUTDIR [--sources DIR]... [--force] [--allow-outside-sources]\n"
    "                         [--follow-links]\n"
    "       zarph-issue check DIR [--follow-links]\n"
    "       zarph-issue extract DIR OUTDIR [--force] [--follow-links]\n"
    "       zarph-issue web DIR OUTDIR [--page DIR] [--force] [--follow-links]\n"
    "Build, check and extract the six data files of an issue of Zarph Magazine, and publish\n"
    "an issue as a web page.\n"
    "\n"
    "Commands:\n"
    "  build SOURCES OUTDIR  make the six files in OUTDIR from SOURCES/catalogue.txt\n"
    "  check DIR             check the six files in DIR, one line per fault\n"
    "  extract DIR OUTDIR    export the six files in DIR as sources that build takes back\n"
    "  web DIR OUTDIR        write OUTDIR for a static web server: the page that runs the\n"
    "                        reader, the issue's files, its music as Ogg Vorbis stems (one\n"
    "                        per channel, in pieces of 10 s), a manifest, each file but\n"
    "                        index.html and text.html named by its content, and text.html,\n"
    "                        the articles as plain HTML\n"
    "\n"
    "Options:\n"
    "  --sources DIR         with build: a further folder to look for sources in\n"
    "  --page DIR            with web: the folder of the page's files (by default the\n"
    "                        build tree's web/page beside zarph-issue, else ../share/zarph/web)\n"
    "  --force               replace OUTDIR whole, whatever it holds (without it, an OUTDIR\n"
    "                        that holds more than the same command's earlier output is\n"
    "                        left alone and the command stops)\n"
    "  --allow-outside-sources\n"
    "                        with build: let a catalogue's SOURCE be an absolute path or lead\n"
    "                        out of its folder (by .. or a symbolic link)\n"
    "  --follow-links        read the files of DIR through symbolic links; with build, the\n"
    "                        catalogue and sources too, where the links stay inside their\n"
    "                        folder (without it, a link in a file's place or on its way is refused)\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n"
    "\n"
    "build, extract and web write OUTDIR whole or not at all: a failure leaves it as it was.\n"
    "\n"
    "Exit status:\n"
    "  0                     success; check found no fault\n"
    "  1                     check found faults, or build, extract or web failed\n"
    "  2                     a usage error\n"
    "\n"
    "The catalogue, source and score formats, and the published folder: man 1 zarph-issue.\n";

// Ends the process through std::exit, so the parsers need no return after calling it, and the
// catch in main never sees it. The destructors of the callers' locals do not run, which is
// harmless while it is called only before a command starts its work.
[[noreturn]] void UsageError(const std::string& message) {
  PrintMessage(stderr, "zarph-issue: ", message);
  std::fputs("Try 'zarph-issue --help' for more information.\n", stderr);
  std::exit(ExitUsage);
}

// Shared by all four parsers, so that the option is spelt the same in each.
bool IsFollowLinks(const std::string& arg) { return arg == FollowLinksOption; }
Links LinksOf(bool follow) { return follow ? Links::Follow : Links::Refuse; }

// Options and folders may come in any order: the loop collects both, and only afterwards is the
// number of folders checked.
int Build(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  BuildOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--sources") {
      if (i + 1 >= args.size()) UsageError("--sources needs a folder");
      // Taking the value moves the index on, so the folder is not read again as a positional
      // argument. The option can be repeated, and the folders keep the order given. The next
      // argument is taken whatever it looks like, even if it starts with "--".
      options.MoreSources.push_back(args[++i]);
    } else if (args[i] == "--force") {
      options.Replace = true;
    } else if (args[i] == "--allow-outside-sources") {
      options.AllowOutsideSources = true;
    } else if (IsFollowLinks(args[i])) {
      options.FollowLinks = true;
    } else if (args[i].rfind("--", 0) == 0) {
      // Tested after the known options, so it catches only the rest. rfind from position 0 matches
      // just a leading "--"; an argument such as "-x" counts as a folder, and a folder named "--x"
      // has to be given as "./--x".
      UsageError("unknown option \"" + args[i] + "\"");
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) UsageError("build takes SOURCES and OUTDIR");
  std::string error;
  if (!BuildIssue(positional[0], positional[1], options, error)) {
    PrintMessage(stderr, "zarph-issue: ", error);
    return ExitFaults;
  }
  // The catalogue is read again only for its warnings, once the build has succeeded. If this
  // reading fails, the warnings are left out and the status is still 0, because the issue is
  // already built.
  if (Catalogue catalogue;
      ReadCatalogue(positional[0] + "/catalogue.txt", LinksOf(options.FollowLinks), catalogue, error)) {
    for (const std::string& warning : LongTitleWarnings(catalogue)) PrintMessage(stderr, "zarph-issue: warning: ", warning);
  }
  return 0;
}

int Check(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  bool follow = false;
  for (const std::string& arg : args) {
    if (IsFollowLinks(arg)) {
      follow = true;
    } else if (arg.rfind("--", 0) == 0) {
      UsageError("unknown option \"" + arg + "\"");
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 1) UsageError("check takes one folder");
  const std::string& folder = positional[0];
  // Held as a list because its size also gives the summary and the exit status.
  const std::vector<std::string> faults = CheckIssue(folder, LinksOf(follow));
  for (const std::string& fault : faults) PrintMessage(stdout, "", fault);
  // Warnings go to stderr and do not count as faults: a folder with warnings alone still ends with
  // "no faults" and status 0.
  for (const std::string& warning : IssueWarnings(folder, LinksOf(follow))) PrintMessage(stderr, "warning: ", warning);
  if (faults.empty()) {
    PrintMessage(stdout, "", folder + ": no faults");
  } else {
    // One fault gives "DIR: 1 fault", three give "DIR: 3 faults".
    PrintMessage(stdout, "", folder + ": " + std::to_string(faults.size()) + (faults.size() == 1 ? " fault" : " faults"));
  }
  return faults.empty() ? 0 : ExitFaults;
}

int Extract(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  bool replace = false, follow = false;
  for (const std::string& arg : args) {
    if (arg == "--force") {
      replace = true;
    } else if (IsFollowLinks(arg)) {
      follow = true;
    } else if (arg.rfind("--", 0) == 0) {
      UsageError("unknown option \"" + arg + "\"");
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) UsageError("extract takes DIR and OUTDIR");
  std::vector<std::string> warnings;
  std::string error;
  const bool extracted = ExtractIssue(positional[0], positional[1], replace, LinksOf(follow), warnings, error);
  // Printed before the result is tested, so that warnings gathered ahead of a failure are shown
  // too, followed by the error.
  for (const std::string& warning : warnings) PrintMessage(stderr, "zarph-issue: warning: ", warning);
  if (!extracted) {
    PrintMessage(stderr, "zarph-issue: ", error);
    return ExitFaults;
  }
  return 0;
}

// The folder that holds this program, where the page's default folders are found.
std::string ProgramFolder() {
  char path[PATH_MAX];
  // readlink writes no terminating null, so the string is built from the returned length. The link
  // names the running program itself, however it was started, which argv[0] would not do for a
  // program found through PATH.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  // Without a readable link the default page folders become relative to the current directory.
  if (length <= 0) return ".";
  const std::string program(path, size_t(length));
  const size_t slash = program.rfind('/');
  // "/usr/bin/zarph-issue" gives "/usr/bin". A program directly in the root has its slash at 0,
  // where substr would give an empty string, hence the separate case for "/".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : program.substr(0, slash);
}

int Web(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  WebOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--page") {
      if (i + 1 >= args.size()) UsageError("--page needs a folder");
      // Assigns instead of appending, so the last --page wins, unlike build's --sources, which
      // adds up.
      options.PageFolders = {args[++i]};
    } else if (args[i] == "--force") {
      options.Replace = true;
    } else if (IsFollowLinks(args[i])) {
      options.IssueLinks = Links::Follow;
    } else if (args[i].rfind("--", 0) == 0) {
      UsageError("unknown option \"" + args[i] + "\"");
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) UsageError("web takes DIR and OUTDIR");
  if (options.PageFolders.empty()) {
    // The build tree keeps the page in web/page beside zarph-issue; an installed zarph-issue
    // in bin/ finds it in share/zarph/web.
    const std::string folder = ProgramFolder();
    // With the program in /usr/bin, the second folder is /usr/bin/../share/zarph/web, that is
    // /usr/share/zarph/web. Both are set only when no --page was given, so a folder named by the
    // user has no fallback to these.
    options.PageFolders = {folder + "/web/page", folder + "/../share/zarph/web"};
  }
  std::vector<std::string> warnings;
  std::string error;
  const bool published = PublishIssue(positional[0], positional[1], options, warnings, error);
  for (const std::string& warning : warnings) PrintMessage(stderr, "zarph-issue: warning: ", warning);
  if (!published) {
    PrintMessage(stderr, "zarph-issue: ", error);
    return ExitFaults;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come first: it makes sure that argv[1] exists and that argv + 2 is not past the end of
  // the range copied below.
  if (argc < 2) UsageError("say what to do: build, check, extract or web");
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  // --help counts anywhere and is looked for before the command is recognised, so it wins over
  // wrong arguments and even over an option's value, as in "build --sources --help".
  const bool help = command == "--help" || std::find(args.begin(), args.end(), "--help") != args.end();
  if (help) {
    std::fputs(Usage, stdout);
    return 0;
  }
  // Recognised only in the command's place; after a command, "--version" is an unknown option.
  if (command == "--version") {
    std::printf("zarph-issue %s\n", ZARPH_VERSION);
    return 0;
  }
  try {
    if (command == "build") return Build(args);
    if (command == "check") return Check(args);
    if (command == "extract") return Extract(args);
    if (command == "web") return Web(args);
  } catch (const std::exception& failure) {
    // What the commands do not report themselves (memory running out, say) still ends with a
    // message and the status of a failure, not an abort.
    PrintMessage(stderr, "zarph-issue: ", command + " failed: " + failure.what());
    return ExitFaults;
  }
  // Reached only when no command matched, which includes an option put first, such as "--force
  // build".
  UsageError("unknown command \"" + command + "\"");
}
