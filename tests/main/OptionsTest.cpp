// zarph's command line: where each option's value lands, and the usage errors, without a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/Options.h"

namespace {

using HostKind = ReaderOptions::HostKind;
using Arguments = std::vector<std::string>;

// Puts each argument in its own brackets so a failure message shows where one ends and the next
// begins: {"--data", "a b"} becomes "[--data][a b]", and an empty command line gives an empty
// text.
std::string Joined(const Arguments& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += "[" + argument + "]";
  return text;
}

// Each case applies its change to a default ReaderOptions and compares the whole struct with the
// parsed one, so an option that also disturbs another setting fails too.
TEST(Options, EachOptionSetsItsOwnSetting) {
  struct Case {
    Arguments Given;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*Expect)(ReaderOptions&);
  };
  // A repeated host option replaces the earlier one. The value after "=" runs to the end of the
  // argument, so "--data=a=b" gives "a=b". An option that needs a value takes the next argument
  // whatever it looks like: "--data --window" names a folder "--window" and leaves the host at its
  // default.
  const Case cases[] = {
      {{}, [](ReaderOptions&) {}},
      {{"--window"}, [](ReaderOptions& o) { o.Host = HostKind::Window; }},
      {{"--terminal"}, [](ReaderOptions& o) { o.Host = HostKind::Terminal; }},
      {{"--headless", "--window", "--terminal"}, [](ReaderOptions& o) { o.Host = HostKind::Terminal; }},
      {{"--data", "issue"}, [](ReaderOptions& o) { o.DataDirectory = "issue"; }},
      {{"--data=a=b"}, [](ReaderOptions& o) { o.DataDirectory = "a=b"; }},
      {{"--data="}, [](ReaderOptions& o) { o.DataDirectory = ""; }},
      {{"--data", "--window"}, [](ReaderOptions& o) { o.DataDirectory = "--window"; }},
      {{"--trace", "t.txt"}, [](ReaderOptions& o) { o.TracePath = "t.txt"; }},
      {{"--scale", "16"}, [](ReaderOptions& o) { o.Scale = 16; }},
      {{"--scale=1", "--fullscreen"},
       [](ReaderOptions& o) {
         o.Scale = 1;
         o.Fullscreen = true;
       }},
      {{"--headless", "--keys", "j <Enter>", "--dump", "d.txt", "--png", "p.png", "--dump-dir", "shots"},
       [](ReaderOptions& o) {
         o.Host = HostKind::Headless;
         o.Keys = "j <Enter>";
         o.DumpPath = "d.txt";
         o.PngPath = "p.png";
         o.DumpDirectory = "shots";
       }},
      {{"--keys-file", "k.txt", "--key-gap", "0", "--max-time=86400000", "--realtime", "--headless"},
       [](ReaderOptions& o) {
         // Here --headless comes last, after the options that depend on it, so the parser may not
         // reject those before it has read the whole line.
         o.Host = HostKind::Headless;
         o.KeysFile = "k.txt";
         o.KeyGapMs = 0;
         // The top of the accepted range, one day in milliseconds: 24 * 60 * 60 * 1000. The key
         // gap of 0 above is the bottom of its own range.
         o.MaxTimeMs = 86'400'000;
         o.Realtime = true;
       }},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.Given);
    ReaderOptions expected;
    c.Expect(expected);
    EXPECT_EQ(line.Error, "") << Joined(c.Given);
    EXPECT_EQ(line.Asked, CommandLine::Request::Run) << Joined(c.Given);
    EXPECT_TRUE(line.Settings == expected) << Joined(c.Given);
  }
}

// The messages are compared word for word, so a change of wording in the parser has to be made
// here as well.
TEST(Options, UsageErrorsNameTheOptionAndWhatIsWrong) {
  struct Case {
    Arguments Given;
    const char* Error;
  };
  // The host is judged by its final value: "--headless --png p --terminal" fails because the
  // terminal replaced the headless host. An unknown option is reported ahead of that check, so
  // "--keys j --frobnicate" complains of the second option and not of the missing --headless.
  const Case cases[] = {
      {{"--data"}, "--data needs a value"},
      {{"--headless", "--max-time"}, "--max-time needs a value"},
      {{"--frobnicate"}, "unknown option \"--frobnicate\""},
      {{"--frob=1"}, "unknown option \"--frob=1\""},
      {{"issue"}, "unknown option \"issue\""},
      {{"-h"}, "unknown option \"-h\""},
      {{"--scale", "0"}, "--scale takes a whole number from 1 to 16, not \"0\""},
      {{"--scale=4x"}, "--scale takes a whole number from 1 to 16, not \"4x\""},
      {{"--headless", "--key-gap", "-1"}, "--key-gap takes a whole number from 0 to 86400000, not \"-1\""},
      {{"--headless", "--max-time", "99999999999999999999"},
       "--max-time takes a whole number from 1 to 86400000, not \"99999999999999999999\""},
      {{"--headless", "--keys", "j", "--keys-file", "k"}, "give the key script with --keys or --keys-file, not both"},
      {{"--dump", "d", "--keys", "j"}, "--dump is an option of the headless host: add --headless"},
      {{"--window", "--realtime=1"}, "--realtime is an option of the headless host: add --headless"},
      {{"--headless", "--png", "p", "--terminal"}, "--png is an option of the headless host: add --headless"},
      {{"--keys", "j", "--frobnicate"}, "unknown option \"--frobnicate\""},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCommandLine(c.Given).Error, c.Error) << Joined(c.Given);
}

// Parsing stops at the first help or version request or the first error, whichever comes first. In
// the third case neither the missing --headless nor the later unknown option is reported.
TEST(Options, HelpAndVersionAnswerAtOnceUnlessAnErrorCameFirst) {
  struct Case {
    Arguments Given;
    CommandLine::Request Asked;
    const char* Error;
  };
  const Case cases[] = {
      {{"--help"}, CommandLine::Request::Help, ""},
      {{"--help=x"}, CommandLine::Request::Help, ""},
      {{"--keys", "j", "--help", "--frobnicate"}, CommandLine::Request::Help, ""},
      {{"--version", "--scale", "0"}, CommandLine::Request::Version, ""},
      {{"--frobnicate", "--help"}, CommandLine::Request::Run, "unknown option \"--frobnicate\""},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.Given);
    EXPECT_EQ(line.Error, c.Error) << Joined(c.Given);
    // The request is compared only when there is no error, so the Run in the last row is not
    // checked.
    if (line.Error.empty()) {
      EXPECT_EQ(line.Asked, c.Asked) << Joined(c.Given);
    }
  }
}

}  // namespace
