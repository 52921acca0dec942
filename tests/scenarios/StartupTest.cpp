// The program's start as a user meets it: the title, the device choice and the music start.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "support/RunZarph.h"

namespace {

// Tests the program's start through headless runs: the title and device question, the music start
// or its refusal, then command-line options, key script files and trace files that cannot be used.
// Each test makes a scratch issue, passes arguments and reads back the exit code, standard error,
// trace and screen. ScreenBeforeChoice dumps the question before the choosing key, since the
// intro's picture mode replaces that screen. The exit codes separate the endings: 0 when the
// program ends by itself, 2 when an option or file is refused, 125 when the key script runs out
// first.
const std::string ModDirectory = ZARPH_CORPUS "/mod/";

// The script is passed as one argument, blanks included.
std::vector<std::string> Keys(const std::string& script) { return {"--keys", script}; }

}  // namespace

// The screen at the device question just before `choice` is pressed; the intro begins at
// once after it, in the picture mode.
std::vector<std::string> ScreenBeforeChoice(const ScratchIssue& issue, const std::string& keys,
                                            const std::string& choice, ZarphRun& run) {
  // The run goes on after the dump, so `run` also holds what the choice led to, which the callers
  // check in its trace.
  run = issue.Run(Keys(keys + " dump:prompt " + choice));
  return run.DumpRows("prompt");
}

TEST(Startup, NoSoundIsChosenFromTheListedDevices) {
  ScratchIssue issue;
  ZarphRun run;
  const auto rows = ScreenBeforeChoice(issue, "", "j", run);
  ASSERT_GE(rows.size(), 6u);
  EXPECT_EQ(rows[0], "Zarph Magazine Issue #2");
  EXPECT_EQ(rows[1], "i.    Null output (silent)");
  EXPECT_EQ(rows[2], "j.    No sound");
  EXPECT_EQ(rows[3], "");
  EXPECT_EQ(rows[4], "Select an output device :");
  // The trace lists the keys on offer, here i and j.
  EXPECT_TRUE(run.TraceHas("music devices ij"));
  EXPECT_EQ(run.Trace.find("music start"), std::string::npos) << "no module is started";
  // The first key comes at 1000 ms, and the mode changes at that same time: nothing waits in
  // between.
  EXPECT_NE(run.Trace.find("1000 mode 13"), std::string::npos) << "the intro follows at once";
}

TEST(Startup, KeysThatNameNoListedDeviceAreIgnored) {
  ScratchIssue issue;
  ZarphRun run;
  const auto rows = ScreenBeforeChoice(issue, "a h x <Up> <F1> 7 <Enter>", "j", run);
  ASSERT_GE(rows.size(), 6u);
  EXPECT_EQ(rows[4], "Select an output device :") << "still asking after seven keys";
  EXPECT_EQ(rows[5], "");
  // Keys come 1000 ms apart, so the eighth, j, arrives at 8000 ms. An earlier mode change would
  // mean that one of the seven had been taken as a choice.
  EXPECT_NE(run.Trace.find("8000 mode 13"), std::string::npos) << "the eighth key chose";
}

TEST(Startup, NoKeyLeavesTheDeviceQuestionOpenUntilTheScriptEnds) {
  ScratchIssue issue;
  const ZarphRun run = issue.Run({});
  EXPECT_EQ(run.ExitCode, 125);
  EXPECT_NE(run.Stderr.find("headless: end of key script"), std::string::npos);
  EXPECT_EQ(run.TextRows()[4], "Select an output device :");
  // With no keys the run ends at 1000 ms, when the first key would have come.
  EXPECT_NE(run.Dump.find("time 1000\n"), std::string::npos);
}

TEST(Startup, AMissingModuleIsNotAModAndEndsWithExitCodeZero) {
  ScratchIssue issue;
  const ZarphRun run = issue.Run(Keys("i"));
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_GE(run.TextRows().size(), 6u);
  EXPECT_EQ(run.TextRows()[4], "Select an output device : i") << "the choice is echoed";
  EXPECT_EQ(run.TextRows()[5], "Not a mod");
  EXPECT_NE(run.Dump.find("\nattribute 09\n"), std::string::npos) << "in the title's light blue";
  EXPECT_TRUE(run.TraceHas("music volumes 255 255 255 255"));
  // The device number is the letter's place counted from 0, so i is 8. Status 1 marks the refused
  // module; one that plays is traced with status 0.
  EXPECT_TRUE(run.TraceHas("music start device=8 rate=10000 options=0,4 file=ZARPH.003 status=1"));
  EXPECT_TRUE(run.TraceHas("exit 0"));
  EXPECT_NE(run.Trace.find("music volumes"), std::string::npos);
  // Offsets in the trace stand for order. A missing "music start" would give npos and pass here,
  // so the check above that it was traced is needed too.
  EXPECT_LT(run.Trace.find("music volumes"), run.Trace.find("music start")) << "full volume first";
}

TEST(Startup, ARealModuleStartsPlaying) {
  ScratchIssue issue;
  issue.CopyFrom(ModDirectory + "jnb_jump.mod", "zarph.003");  // found whatever its case
  const ZarphRun run = issue.Run(Keys("i"));
  EXPECT_TRUE(run.TraceHas("music start device=8 rate=10000 options=0,4 file=ZARPH.003 status=0")) << run.Trace;
  EXPECT_TRUE(run.TraceHas("open ZARPH.003"));
  // The file is closed again although the music plays on.
  EXPECT_TRUE(run.TraceHas("close ZARPH.003"));
  EXPECT_NE(run.Trace.find("1000 mode 13"), std::string::npos) << "the intro follows at once";
}

TEST(Startup, EveryCorpusModulePlaysOrIsNotAMod) {
  for (const char* name : {"jnb_bump.mod", "jnb_jump.mod", "jnb_scores.mod", "libxmp_load_st_shift_base_finetune.mod",
                           "libxmp_play_mod_bad_invloop.mod", "mzx_CV_BOSS.MOD", "mzx_CV_TECH.MOD",
                           "openmpt_test.mod"}) {
    ScratchIssue issue;
    issue.CopyFrom(ModDirectory + name, ModuleFileName);
    const ZarphRun run = issue.Run(Keys("i"));
    const bool played = run.TraceHas("music start device=8 rate=10000 options=0,4 file=ZARPH.003 status=0");
    const bool refused = run.ExitCode == 0 && run.TextRows().size() > 5 && run.TextRows()[5] == "Not a mod";
    EXPECT_NE(played, refused) << name << ": " << run.Stderr;
    if (played) {
      EXPECT_EQ(run.ExitCode, 125) << name << " plays on to the end of the script";
    }
  }
}

TEST(Startup, DamagedModulesAreNotAMod) {
  std::mt19937 random(2);
  std::string noise(50000, '\0');
  for (char& c : noise) c = char(random());
  const std::string real = ReadWholeFile(ModDirectory + "jnb_jump.mod");
  struct Case {
    const char* What;
    std::string Bytes;
  };
  const Case cases[] = {{"empty", ""}, {"truncated header", real.substr(0, 600)}, {"random bytes", noise}};
  for (const Case& c : cases) {
    ScratchIssue issue;
    issue.Put(ModuleFileName, c.Bytes);
    const ZarphRun run = issue.Run(Keys("i"));
    EXPECT_EQ(run.ExitCode, 0) << c.What;
    ASSERT_GE(run.TextRows().size(), 6u) << c.What;
    EXPECT_EQ(run.TextRows()[5], "Not a mod") << c.What;
  }
  ScratchIssue directory;
  directory.MakeDirectory(ModuleFileName);
  const ZarphRun run = directory.Run(Keys("i"));
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_GE(run.TextRows().size(), 6u);
  EXPECT_EQ(run.TextRows()[5], "Not a mod");
}

TEST(Startup, BadOptionsAreRefusedBeforeAnythingRuns) {
  struct Case {
    std::vector<std::string> Arguments;
    const char* Message;
  };
  // Tokens are counted from 1, so the bad key after "j" is token 2. Each message must name the
  // part that was wrong.
  const Case cases[] = {
      {{"--keys", "j <Entr>"}, "token 2 \"<Entr>\""},
      {{"--keys", "+12x"}, "token 1"},
      {{"--key-gap", "soon"}, "--key-gap"},
      {{"--frobnicate"}, "unknown option"},
      {{"--data", "/nonexistent/zarph"}, "/nonexistent/zarph"},
  };
  for (const Case& c : cases) {
    ScratchIssue issue;
    const ZarphRun run = issue.Run(c.Arguments);
    EXPECT_EQ(run.ExitCode, 2) << c.Message;
    EXPECT_NE(run.Stderr.find(c.Message), std::string::npos) << run.Stderr;
    // An empty trace shows that the refusal came before the first event.
    EXPECT_TRUE(run.Trace.empty()) << "nothing ran";
  }
}

// A key script file is read whole before the run: what is not a regular file of a sane size
// (a directory, an endless device, a pipe nobody writes, a huge file) is refused at once.
TEST(Startup, KeyScriptFilesThatCannotBeScriptsAreRefused) {
  ScratchIssue issue;
  // It will hold 2 MiB of blanks, twice the limit.
  const std::string huge = issue.Directory() + "/huge-keys.txt";
  // Blanks and then a valid key: read whole, it would pass as the script "j".
  std::ofstream(huge, std::ios::binary) << std::string(2 << 20, ' ') << "j";
  const std::string pipe = issue.Directory() + "/keys-pipe";
  // With no writer, a plain open of this pipe for reading would block, so the refusal has to come
  // without waiting on it.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
  struct Case {
    std::string File, Why;
  };
  const Case cases[] = {
      {issue.Directory(), "is a directory"},
      {"/dev/zero", "is a device"},
      {pipe, "is a pipe"},
      {huge, "is larger than 1 MiB"},
      {issue.Directory() + "/missing", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const ZarphRun run = issue.Run({"--keys-file", c.File});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Stderr.find("the key script file " + c.File), std::string::npos) << run.Stderr;
    EXPECT_NE(run.Stderr.find(c.Why), std::string::npos) << run.Stderr;
    EXPECT_TRUE(run.Trace.empty()) << "nothing ran";
  }
  const std::string keys = issue.Directory() + "/keys.txt";
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the next line starts the program.
  std::ofstream(keys, std::ios::binary) << "j +500";
  // 125 means that the script was accepted and ran out; a refused file gives 2.
  EXPECT_EQ(issue.Run({"--keys-file", keys}).ExitCode, 125) << "a script file is read";
}

// The first example people copy names a dump folder that does not exist yet: it is made, as
// mkdir would make it, and what cannot be made is a usage error that says why.
TEST(Startup, TheDumpFolderIsMadeWhereItCanBe) {
  ScratchIssue issue;
  const std::string shots = issue.Directory() + "/shots";
  const ZarphRun made = issue.Run({"--keys", "j dump:start", "--dump-dir", shots});
  EXPECT_EQ(made.ExitCode, 125) << made.Stderr;
  EXPECT_TRUE(std::filesystem::exists(shots + "/start.txt"));
  EXPECT_TRUE(std::filesystem::exists(shots + "/start.png"));

  issue.Put("a-file", "not a folder");
  for (const std::string& dir : {issue.Directory() + "/no/such/folder", issue.Directory() + "/data/a-file"}) {
    SCOPED_TRACE(dir);
    const ZarphRun run = issue.Run({"--keys", "j dump:start", "--dump-dir", dir});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Stderr.find("cannot make the dump directory " + dir), std::string::npos) << run.Stderr;
    EXPECT_TRUE(run.Trace.empty()) << "nothing ran";
  }
}

// The manual's promise for a trace that cannot be written: the run ends with status 2 and
// says which file, whether the disk refused it during the run or at its end.
TEST(Startup, ATraceThatCannotBeWrittenEndsWithStatusTwo) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ScratchIssue issue;
  // /dev/full opens normally and fails when data is written, so a trace short enough to stay in a
  // buffer meets the error only when it is flushed. The two scripts give a short and a long trace.
  for (const char* keys : {"j", "j <Enter> <Esc> <Right> <Enter> x <Left> <Enter> +9000"}) {
    SCOPED_TRACE(keys);
    const ZarphRun run = issue.Run({"--keys", keys, "--trace", "/dev/full"});
    // The trace's failure decides the status, even though the first script alone would end with
    // 125.
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Stderr.find("cannot write the trace file /dev/full"), std::string::npos) << run.Stderr;
  }
}

// A trace cut short during the run takes nothing else of the run's end away: the dumps and
// the picture are written, the runtime error and the host's reason are said, and the run's own
// status is said last, beside the trace's failure, which makes the run fail with status 2.
TEST(Startup, ARunWhoseTraceIsCutShortEndsAsItWouldAndThenFails) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  struct Case {
    const char* What;
    bool WholeIssue;  // the sample issue, or its music alone
    const char* Keys;
    int OwnStatus;
    const char* Said;  // on standard error before the trace's failure; Quit says nothing
  };
  const Case cases[] = {
      {"the script used up", true, "j +5000 <Right> <Enter> +1000", 125, "headless: end of key script"},
      {"Quit", true, "j +5000 <Left> <Enter> +6000", 0, ""},
      {"a runtime error", false, "j +6000 <Right> <Enter> +1000", 2,
       "Runtime error 2 at open ZARPH.TDF.\nzarph: runtime error 2: ZARPH.TDF: open: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ScratchIssue issue;
    for (const auto& file : std::filesystem::directory_iterator(ZARPH_SAMPLE_ISSUE)) {
      const std::string name = file.path().filename().string();
      if (c.WholeIssue || name == ModuleFileName) issue.CopyFrom(file.path().string(), name);
    }
    const std::string png = issue.Directory() + "/final.png";
    const std::string keys = "dump:first " + std::string(c.Keys);
    const ZarphRun run = issue.Run({"--keys", keys, "--trace", "/dev/full", "--png", png});
    EXPECT_EQ(run.ExitCode, 2) << run.Stderr;
    EXPECT_NE(run.Dump.find("\ntext\n"), std::string::npos) << "the final dump is written";
    EXPECT_TRUE(std::filesystem::exists(png)) << "the final picture is written";
    EXPECT_TRUE(std::filesystem::exists(run.DumpDirectory + "/first.png")) << "the script's dumps are written";
    const std::string failure = "zarph: cannot write the trace file /dev/full: No space left on device";
    const std::string status = "zarph: the run itself ended with status " + std::to_string(c.OwnStatus) + ";";
    const size_t said = run.Stderr.find(c.Said), failed = run.Stderr.find(failure);
    EXPECT_NE(said, std::string::npos) << run.Stderr;
    EXPECT_NE(failed, std::string::npos) << run.Stderr;
    if (*c.Said != '\0') {
      EXPECT_LT(said, failed) << "the run's own end is said first: " << run.Stderr;
    }
    EXPECT_NE(run.Stderr.find(status, failed), std::string::npos) << run.Stderr;
  }
}

// A named pipe that nothing reads would hold the trace's open, and the program, for ever.
TEST(Startup, ATraceIntoANamedPipeThatNothingReadsIsRefusedAtOnce) {
  ScratchIssue issue;
  const std::string fifo = issue.Directory() + "/trace.fifo";
  // The pipe must exist before the run, or the program would create a regular file under that name
  // and succeed.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const ZarphRun run = issue.Run({"--keys", "j", "--trace", fifo});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_NE(run.Stderr.find("cannot write the trace file " + fifo + ": it is a named pipe that nothing reads"),
            std::string::npos)
      << run.Stderr;
}

TEST(Startup, AClosedStandardOutputChangesNothing) {
  ScratchIssue issue;
  // The shell's >&- starts the program with descriptor 1 closed. The next file it opens may then
  // be given that number, so console output could end up in it.
  const std::string command = std::string(ZARPH_BINARY) + " --headless --data " + issue.Directory() +
                              "/data --keys i >&- 2>/dev/null";
  const int status = std::system(command.c_str());
  // system returns a wait status, not an exit code: exit code 2 would appear as 512 on Linux.
  // WEXITSTATUS has meaning only after a normal exit, hence the ASSERT.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "\"Not a mod\" on the console, then the usual end";
}
