// The warnings of zarph-issue build and check: on standard error, naming where, and never
// changing the exit status.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "support/RunZarph.h"
#include "support/ScratchFolder.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Records lie one after another in the data file, so record n starts at n * 24356.
constexpr size_t RecordSize = 24356;
// Offsets inside one record. The 24300 bytes between the two are 300 line slots of 81 bytes: a
// length byte and room for 80 characters.
constexpr size_t LinesAt = 52, LineCountAt = 24352;

// The -1 is no status a finished process gives, so a result that was not filled in cannot pass for
// success.
struct ToolResult {
  int ExitCode = -1;
  std::string Output;  // standard output and error together
};

ToolResult Tool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), ZARPH_ISSUE_TOOL);
  ToolResult run;
  run.Output = ProcessOutput(std::move(arguments), run.ExitCode, true);
  return run;
}

class Scratch : public ScratchFolder {
 public:
  Scratch() : ScratchFolder("warnings-test") {}
};

// Counts a last line without a line end too, since getline still delivers it.
size_t CountLines(const std::string& path) {
  std::ifstream in(path);
  size_t count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  return count;
}

}  // namespace

TEST(IssueWarnings, BuildAndCheckSayWhatTheReaderWillDoAndStillSucceed) {
  Scratch scratch;
  ASSERT_EQ(Tool({"extract", ZARPH_SAMPLE_ISSUE, scratch.Path("src")}).ExitCode, 0);
  const std::string article = scratch.Path("src/articles/tdf004.txt");
  // Counted before the append, so one more than the present lines is the new line's number, from
  // 1. This relies on the text ending in a line end; otherwise the new characters would join the
  // last line.
  const size_t wideLine = CountLines(article) + 1;
  // 77 characters stay within the 80 a line may hold, so the build accepts the line and has
  // something to warn about. The temporary stream closes at the end of the statement, before the
  // tool reads the file.
  std::ofstream(article, std::ios::app) << std::string(77, 'w') << "\n";
  // Without overwrite_existing the copy would fail on a file that the extraction already put
  // there.
  fs::copy_file(ZARPH_CORPUS "/ansi/text0wnz_x0-grandpa-dan.ans", scratch.Path("src/ansi/adf003.ans"),
                fs::copy_options::overwrite_existing);

  const ToolResult build = Tool({"build", scratch.Path("src"), scratch.Path("out")});
  EXPECT_EQ(build.ExitCode, 0) << build.Output;
  for (const std::string& expected :
       {"(ZARPH.TDF 4, articles/tdf004.txt): line " + std::to_string(wideLine) + " has 77 characters",
        std::string("(ZARPH.ADF 3, ansi/adf003.ans): SAUCE asks for iCE colours"),
        std::string("(ZARPH.ADF 3, ansi/adf003.ans): SAUCE names the font \"Amiga MicroKnight+\""),
        std::string("(ZARPH.ADF 3, ansi/adf003.ans): the art is taller than the screen")}) {
    EXPECT_NE(build.Output.find(expected), std::string::npos) << expected << "\n" << build.Output;
  }

  // A screen record made elsewhere, which never clears the show's loading line.
  {
    // Opening for both input and output keeps the rest of the file, where output alone would empty
    // it. The enclosing block closes the stream, so the bytes are on disk before the check runs.
    std::fstream adf(scratch.Path("out/ZARPH.ADF"), std::ios::in | std::ios::out | std::ios::binary);
    adf.seekp(long(RecordSize + LinesAt));
    // The length byte 3 and its three characters. The literal is split because the a would
    // otherwise be read as another hex digit of the escape.
    adf.write("\x03" "art", 4);
    adf.seekp(long(RecordSize + LineCountAt));
    // The count is little-endian, so these two bytes make the record one line long.
    adf.write("\x01\x00", 2);
  }
  const ToolResult check = Tool({"check", scratch.Path("out")});
  EXPECT_EQ(check.ExitCode, 0) << check.Output;
  for (const std::string& expected :
       {"ZARPH.TDF record 4: line " + std::to_string(wideLine) + " has 77 characters",
        std::string("ZARPH.ADF record 1: the show leaves its \"Loading...\" line")}) {
    EXPECT_NE(check.Output.find(expected), std::string::npos) << expected << "\n" << check.Output;
  }
}

TEST(IssueWarnings, TheSampleIssueHasNone) {
  const ToolResult check = Tool({"check", ZARPH_SAMPLE_ISSUE});
  EXPECT_EQ(check.Output.find("warning"), std::string::npos) << check.Output;
}
