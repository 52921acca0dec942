/*
 * Turns the program's arguments into settings, a request such as help, or a usage error, and
 * writes the help text. Both work from one table, whose rows pair an option's name with the effect
 * it has. Parsing looks each argument up there, fetches a value if the effect needs one, and
 * applies the effect to the result being built. Rules that involve two options wait until all the
 * arguments are read, so options may come in either order. The first error ends the parse.
 */
#include "main/Options.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <variant>

namespace {

using HostKind = ReaderOptions::HostKind;
using Request = CommandLine::Request;

// The hosts that take an option; the others refuse it, since a key script or a dump asked for
// and never made would leave the user waiting for nothing. The window's own options do no harm
// elsewhere, so every host takes them.
enum class Hosts { Any, Headless };

// Names the setting by a pointer to member, so one case in Apply serves every numeric option. Low
// and High are both allowed values.
struct Count {
  int64_t ReaderOptions::*Field;
  int64_t Low, High;
};

// What an option does: answer a request, choose the host, switch on a flag, or store its value.
using Effect = std::variant<Request, HostKind, bool ReaderOptions::*, std::string ReaderOptions::*,
                            std::optional<std::string> ReaderOptions::*, Count>;

// Name includes the leading dashes and is matched exactly, so abbreviations are not accepted.
struct OptionRow {
  std::string_view Name;
  std::string_view ValueName;  // the value's name in the help; empty for an option without one
  Hosts For;
  Effect Sets;
  std::string_view Help;
};

// In the order of the help, whose sections are the host choices, then by the hosts that take them.
using R = ReaderOptions;
// A new row is enough for both the parser and the help. Figures in the help texts, such as the
// (1000) of --key-gap, are plain text that nothing here compares with the settings, so change the
// two together.
constexpr std::array OptionTable = {
    OptionRow{"--window", "", Hosts::Any, HostKind::Window, "show the magazine in a window"},
    OptionRow{"--terminal", "", Hosts::Any, HostKind::Terminal, "show the magazine in this terminal"},
    OptionRow{"--headless", "", Hosts::Any, HostKind::Headless,
              "run without showing anything, pressing scripted keys"},
    OptionRow{"--data", "DIR", Hosts::Any, &R::DataDirectory, "read the magazine's files from DIR"},
    OptionRow{"--trace", "FILE", Hosts::Any, &R::TracePath, "write the event trace to FILE"},
    OptionRow{"--scale", "N", Hosts::Any, Count{&R::Scale, 1, 16}, "window size as a multiple of 720 x 540"},
    OptionRow{"--fullscreen", "", Hosts::Any, &R::Fullscreen,
              "start the window in full screen (Alt+Enter toggles)"},
    OptionRow{"--verbose", "", Hosts::Any, &R::Verbose,
              "after the run, show what the sound and display libraries said"},
    OptionRow{"--help", "", Hosts::Any, Request::Help, "show this help and exit"},
    OptionRow{"--version", "", Hosts::Any, Request::Version, "show the version and exit"},
    OptionRow{"--keys", "SCRIPT", Hosts::Headless, &R::Keys,
              "the keys to press, e.g. \"j +2000 <Down> <Enter>\""},
    OptionRow{"--keys-file", "FILE", Hosts::Headless, &R::KeysFile, "read the key script from FILE"},
    OptionRow{"--key-gap", "MS", Hosts::Headless, Count{&R::KeyGapMs, 0, LongestKeyGapMs},
              "time between two keys when the script gives none (1000)"},
    OptionRow{"--dump", "FILE", Hosts::Headless, &R::DumpPath, "write a screen dump to FILE when the program ends"},
    OptionRow{"--png", "FILE", Hosts::Headless, &R::PngPath, "write the final frame to FILE as PNG"},
    OptionRow{"--dump-dir", "DIR", Hosts::Headless, &R::DumpDirectory,
              "where dump:NAME in the script writes NAME.txt and NAME.png"},
    OptionRow{"--max-time", "MS", Hosts::Headless, Count{&R::MaxTimeMs, 1, LongestTimeLimitMs},
              "stop after this much virtual time (600000)"},
    OptionRow{"--realtime", "", Hosts::Headless, &R::Realtime, "run the headless host on the real clock"},
};

// Defined by exclusion: a new kind of effect counts as taking a value unless it is added here.
constexpr bool TakesValue(const Effect& effect) {
  return !std::holds_alternative<Request>(effect) && !std::holds_alternative<HostKind>(effect) &&
         !std::holds_alternative<bool ReaderOptions::*>(effect);
}

constexpr bool ValueNamesMatchEffects() {
  for (const OptionRow& row : OptionTable) {
    // Equal answers mean a mismatch. For --data, empty() is false and TakesValue is true, which is
    // right; if both were true, the help would lack the value's name.
    if (row.ValueName.empty() == TakesValue(row.Sets)) return false;
  }
  return true;
}
static_assert(ValueNamesMatchEffects(), "an option that takes a value names it in the help, and only such an option");

const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : OptionTable) {
    if (row.Name == name) return &row;
  }
  return nullptr;
}

// The usage error for TEXT, or nothing when it is a whole number from LOW to HIGH.
std::string ParseCount(std::string_view option, const std::string& text, const Count& count, int64_t& value) {
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  // Empty text needs its own test because the end pointer then already stands on the terminator.
  // "12x" fails on the leftover x, and --scale 17 fails on the range 1 to 16. The setting is
  // written only after all the tests pass.
  if (text.empty() || *end != '\0' || errno != 0 || number < count.Low || number > count.High) {
    return std::string(option) + " takes a whole number from " + std::to_string(count.Low) + " to " +
           std::to_string(count.High) + ", not \"" + text + "\"";
  }
  value = number;
  return "";
}

// Joins several lambdas into one object with all their call operators, so std::visit picks the
// case by the type the effect holds. An effect type that no case accepts does not compile.
template <class... Cases>
struct Overloaded : Cases... {
  using Cases::operator()...;
};
// Spelled out for compilers without aggregate deduction (clang before 17 builds the fuzzers).
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

// Does what ROW does with VALUE; returns the usage error, empty when there is none.
std::string Apply(const OptionRow& row, const std::string& value, CommandLine& line) {
  ReaderOptions& o = line.Settings;
  return std::visit(Overloaded{
                        [&](Request request) -> std::string {
                          line.Asked = request;
                          return {};
                        },
                        [&](HostKind host) -> std::string {
                          o.Host = host;
                          return {};
                        },
                        [&](bool ReaderOptions::*flag) -> std::string {
                          o.*flag = true;
                          return {};
                        },
                        [&](std::string ReaderOptions::*text) -> std::string {
                          o.*text = value;
                          return {};
                        },
                        [&](std::optional<std::string> ReaderOptions::*text) -> std::string {
                          o.*text = value;
                          return {};
                        },
                        [&](const Count& count) { return ParseCount(row.Name, value, count, o.*count.Field); },
                    },
                    row.Sets);
}

// Starts from a fresh CommandLine, so settings read before the error are not handed back with it.
CommandLine Refused(std::string error) {
  CommandLine line;
  line.Error = std::move(error);
  return line;
}

}  // namespace

// The result is one of three: an error, a request other than Run, or the settings for a run.
// Repeating an option that stores a value or chooses the host keeps the last one given.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  std::string firstHeadlessOption;  // named in the error when another host runs
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> inlineValue;
    // Splits at the first equals sign only: "--data=a=b" gives the name --data and the value
    // "a=b". The value is copied out before the name is cut short, as the cut would lose it.
    if (const size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
    }
    const OptionRow* row = FindOption(name);
    if (!row) return Refused("unknown option \"" + arguments[i] + "\"");
    std::string value;
    if (TakesValue(row->Sets)) {
      // Tests whether a value was given, not whether it has text, so "--data=" passes an empty
      // value on and does not take the next argument.
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < arguments.size()) {
        // The next argument is taken whatever it looks like, even one that starts with dashes.
        // Advancing i keeps it from being read again as an option.
        value = arguments[++i];
      } else {
        return Refused(name + " needs a value");
      }
    }
    if (std::string error = Apply(*row, value, line); !error.empty()) return Refused(std::move(error));
    // Help and version end the parse at once: arguments after them are not looked at, and the
    // checks below are skipped. An error in an earlier argument still comes first.
    if (line.Asked != Request::Run) return line;
    if (row->For == Hosts::Headless && firstHeadlessOption.empty()) firstHeadlessOption = name;
  }
  const ReaderOptions& o = line.Settings;
  // Both settings are optionals, so this asks whether the options were given; an empty script
  // counts as given.
  if (o.Keys && o.KeysFile) return Refused("give the key script with --keys or --keys-file, not both");
  // Checked after the loop because --headless may follow the options that need it, as in "--keys j
  // --headless".
  if (!firstHeadlessOption.empty() && o.Host != HostKind::Headless) {
    return Refused(firstHeadlessOption + " is an option of the headless host: add --headless");
  }
  return line;
}

std::string UsageText() {
  constexpr size_t HelpColumn = 24;
  struct Section {
    std::string_view Heading;
    bool (*Holds)(const OptionRow&);
  };
  // Each row of the table now fits exactly one section. A host choice limited to the headless host
  // would be listed twice, and a new value of Hosts would need a section of its own to appear at
  // all.
  constexpr Section Sections[] = {
      {"Hosts (default: a window when a display is available, else the terminal):",
       [](const OptionRow& row) { return std::holds_alternative<HostKind>(row.Sets); }},
      {"Options for every host:",
       [](const OptionRow& row) { return row.For == Hosts::Any && !std::holds_alternative<HostKind>(row.Sets); }},
      {"Options of the headless host:", [](const OptionRow& row) { return row.For == Hosts::Headless; }},
  };
  std::string text =
      "Usage: zarph [OPTION]...\n"
      "Read Zarph Magazine Issue #2: its six files are read from the current directory.\n";
  for (const Section& section : Sections) {
    text.append("\n").append(section.Heading).append("\n");
    for (const OptionRow& row : OptionTable) {
      if (!section.Holds(row)) continue;
      std::string left = "  " + std::string(row.Name);
      if (!row.ValueName.empty()) left.append(" ").append(row.ValueName);
      // Pads the left part so the help texts line up: "  --data DIR" is 12 characters and gets 12
      // blanks. A left part of 24 or more would still get one blank before its help.
      left.resize(std::max(HelpColumn, left.size() + 1), ' ');
      text.append(left).append(row.Help).append("\n");
    }
  }
  // These codes are written out by hand, so a change to an exit status elsewhere has to be
  // repeated here.
  text +=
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
      "The keys, the files and the runtime errors: man 1 zarph.\n";
  return text;
}
