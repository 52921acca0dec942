// The warnings of zarph-issue build and check: on standard error, naming where, and never
// changing the exit status.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "issuelib/IssueWarnings.h"
#include "support/RunZarph.h"
#include "support/ScratchFolder.h"
#include "support/TestFiles.h"
#include "support/TrackerModules.h"
#include "support/ViewerFixture.h"
#include "viewers/ArticleReader.h"

namespace fs = std::filesystem;

namespace {

// The layout is spelled out in bytes so that the tests can patch a built file: the line slots
// start at 52, and 300 slots of 81 bytes (a length byte and up to 80 characters) end at 52 + 24300
// = 24352, where the two-byte line count stands.
constexpr size_t RecordSize = 24356;
constexpr size_t LinesAt = 52, LineCountAt = 24352;

struct ToolResult {
  int ExitCode = -1;
  std::string Output;  // standard output and error together
};

// The tool's own path goes in front as the program to run. The last argument of ProcessOutput has
// standard error taken too, since that is where the warnings are written.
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

// Gives the number of the last line, so a caller adds 1 to name the first line it appends. This
// holds while the file ends with a line end; otherwise the appended text would join the last line.
// A file that cannot be opened counts as 0 lines.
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
  const size_t wideLine = CountLines(article) + 1;
  // 77 characters are too wide for the reader's window but within the 80 a record's line holds, so
  // the build warns and does not refuse.
  std::ofstream(article, std::ios::app) << std::string(77, 'w') << "\n";
  fs::copy_file(ZARPH_CORPUS "/ansi/text0wnz_x0-grandpa-dan.ans", scratch.Path("src/ansi/adf003.ans"),
                fs::copy_options::overwrite_existing);
  std::ofstream(scratch.Path("src/music.mod"), std::ios::binary | std::ios::trunc) << EndlessSong();

  const ToolResult build = Tool({"build", scratch.Path("src"), scratch.Path("out")});
  EXPECT_EQ(build.ExitCode, 0) << build.Output;
  for (const std::string& expected :
       {"(ZARPH.TDF 4, articles/tdf004.txt): line " + std::to_string(wideLine) + " has 77 characters",
        std::string("(ZARPH.ADF 3, ansi/adf003.ans): SAUCE asks for iCE colours"),
        std::string("(ZARPH.ADF 3, ansi/adf003.ans): SAUCE names the font \"Amiga MicroKnight+\""),
        std::string("(ZARPH.ADF 3, ansi/adf003.ans): the art is taller than the screen"),
        std::string("(ZARPH.003 0, music.mod): the song plays 5291 minutes before it starts again")}) {
    EXPECT_NE(build.Output.find(expected), std::string::npos) << expected << "\n" << build.Output;
  }

  // A screen record made elsewhere, which never clears the show's loading line.
  {
    // Opened for reading and writing, the file keeps its other bytes; an output stream alone would
    // empty it.
    std::fstream adf(scratch.Path("out/ZARPH.ADF"), std::ios::in | std::ios::out | std::ios::binary);
    adf.seekp(long(RecordSize + LinesAt));
    // The literal is split because a is a hex digit: in one piece the escape would take it in and
    // read as 3Ah. The first byte is the line's length, 3.
    adf.write("\x03" "art", 4);
    adf.seekp(long(RecordSize + LineCountAt));
    // The count is stored low byte first, 01 00 for one line, which leaves the record's later
    // slots out of use. The length 2 is given because the second byte is a zero, which would end a
    // C string.
    adf.write("\x01\x00", 2);
  }
  const ToolResult check = Tool({"check", scratch.Path("out")});
  EXPECT_EQ(check.ExitCode, 0) << check.Output;
  // Check is given the built folder alone, so it names the record where build also names the
  // source file.
  for (const std::string& expected :
       {"ZARPH.TDF record 4: line " + std::to_string(wideLine) + " has 77 characters",
        std::string("ZARPH.ADF record 1: the show leaves its \"Loading...\" line"),
        std::string("ZARPH.003: the song plays 5291 minutes before it starts again")}) {
    EXPECT_NE(check.Output.find(expected), std::string::npos) << expected << "\n" << check.Output;
  }
}

TEST(IssueWarnings, TheSampleIssueHasNone) {
  const ToolResult check = Tool({"check", ZARPH_SAMPLE_ISSUE});
  EXPECT_EQ(check.Output.find("warning"), std::string::npos) << check.Output;
}

TEST(IssueWarnings, BuildAndCheckWarnFromTheLineThatFillsTheWindow) {
  Scratch scratch;
  ASSERT_EQ(Tool({"extract", ZARPH_SAMPLE_ISSUE, scratch.Path("src")}).ExitCode, 0);
  const std::string article = scratch.Path("src/articles/tdf004.txt");
  const struct {
    size_t Length;
    bool Warned;
  } cases[] = {{72, false}, {73, true}, {80, true}};
  const size_t firstAdded = CountLines(article) + 1;
  {
    std::ofstream out(article, std::ios::app);
    for (const auto& c : cases) out << std::string(c.Length, 'w') << "\n";
  }
  const ToolResult build = Tool({"build", scratch.Path("src"), scratch.Path("out")});
  ASSERT_EQ(build.ExitCode, 0) << build.Output;
  const ToolResult check = Tool({"check", scratch.Path("out")});
  EXPECT_EQ(check.ExitCode, 0) << check.Output;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string line = "line " + std::to_string(firstAdded + i) + " has " + std::to_string(cases[i].Length) + " characters";
    // Presence is compared with Warned, so the 72-character line fails the test if it is warned
    // of, and the 73-character one if it is not.
    EXPECT_EQ(build.Output.find("(ZARPH.TDF 4, articles/tdf004.txt): " + line) != std::string::npos, cases[i].Warned)
        << line << "\n" << build.Output;
    EXPECT_EQ(check.Output.find("ZARPH.TDF record 4: " + line) != std::string::npos, cases[i].Warned)
        << line << "\n" << check.Output;
  }
}

// The characters the reader acts on instead of showing them, as UTF-8 sources write them: the
// console's in an article, its author included, and the ANSI interpreter's too in a screen.
TEST(IssueWarnings, BuildAndCheckWarnOfCharactersTheReaderActsOn) {
  Scratch scratch;
  ASSERT_EQ(Tool({"extract", ZARPH_SAMPLE_ISSUE, scratch.Path("src")}).ExitCode, 0);
  const std::string article = scratch.Path("src/articles/tdf004.txt");
  const struct {
    std::string Line;
    std::string Warned;  // "" for none
  } cases[] = {
      {"a \u2022 bullet, \u2022 twice", "\u2022 (07h, a bell) at character 3, 2 in all, sounds the speaker, and the reader "
                                      "takes no key until it ends: the reader acts on these"},
      {"\u266A la", "\u266A (0Dh, a carriage return) at character 1 moves the cursor to the start of the row"},
      {"back\u25D8", "\u25D8 (08h, a backspace) at character 5 moves the cursor back a column"},
      {"down\u25D9", "\u25D9 (0Ah, a line feed) at character 5 moves the cursor down a row"},
      {"\u2640 \u263A \u2302 glyphs only", ""},  // 0Ch, 01h and 7Fh show as glyphs in an article
  };
  const size_t firstAdded = CountLines(article) + 1;
  {
    std::ofstream out(article, std::ios::app);
    for (const auto& c : cases) out << c.Line << "\n";
  }
  // The article's author, which its header shows.
  const std::string catalogue = scratch.Path("src/catalogue.txt");
  std::string text = ReadWholeFile(catalogue);
  const std::string credit = "| How This Reader Works | The editors |";
  // The title in the searched text picks out the article's entry. If it were not found, replace
  // would throw on npos and stop the test here.
  text.replace(text.find(credit), credit.size(), "| How This Reader Works | The \u2022 editors |");
  std::ofstream(catalogue, std::ios::trunc) << text;
  // A screen whose rows the import keeps as they are, bell and all.
  std::ofstream(scratch.Path("src/ansi/adf005.ans"), std::ios::binary | std::ios::trunc) << "\x1b[2JBell\a\r\n";

  const ToolResult build = Tool({"build", scratch.Path("src"), scratch.Path("out")});
  ASSERT_EQ(build.ExitCode, 0) << build.Output;
  // Positions count the record's characters, escape sequences included: ESC [ 2 J takes 1 to 4,
  // Bell 5 to 8, and the bell is 9.
  EXPECT_NE(build.Output.find("(ZARPH.ADF 5, ansi/adf005.ans): line 1: \u2022 (07h, a bell) at character 9"),
            std::string::npos)
      << build.Output;
  // A screen record made elsewhere, with a bell and a form feed in its first line.
  {
    std::fstream adf(scratch.Path("out/ZARPH.ADF"), std::ios::in | std::ios::out | std::ios::binary);
    // Records are numbered from 0, so record 2 starts at 2 × 24356 = 48712 and its first line slot
    // at 48764. The line count is left as the build wrote it.
    adf.seekp(long(2 * RecordSize + LinesAt));
    adf.write("\x02\a\f", 3);
  }
  const ToolResult check = Tool({"check", scratch.Path("out")});
  EXPECT_EQ(check.ExitCode, 0) << check.Output;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string line = "line " + std::to_string(firstAdded + i) + ": ";
    for (const auto& [output, where] : {std::pair{&build.Output, "(ZARPH.TDF 4, articles/tdf004.txt): "},
                                        {&check.Output, "ZARPH.TDF record 4: "}}) {
      if (cases[i].Warned.empty()) {
        EXPECT_EQ(output->find(where + line), std::string::npos) << line << "\n" << *output;
      } else {
        EXPECT_NE(output->find(where + line + cases[i].Warned), std::string::npos) << line << "\n" << *output;
      }
    }
  }
  const std::string author = "the author: \u2022 (07h, a bell) at character 5 sounds the speaker";
  EXPECT_NE(build.Output.find("(ZARPH.TDF 4, articles/tdf004.txt): " + author), std::string::npos) << build.Output;
  EXPECT_NE(check.Output.find("ZARPH.TDF record 4: " + author), std::string::npos) << check.Output;
  // One message covers the line: the two characters are joined by a semicolon, in the order they
  // stand, and the closing clause comes once.
  EXPECT_NE(check.Output.find("ZARPH.ADF record 2: line 1: \u2022 (07h, a bell) at character 1 sounds the speaker, and "
                              "the reader takes no key until it ends; \u2640 (0Ch, a form feed) at character 2 clears "
                              "the screen but its last two rows: the ANSI show acts on these"),
            std::string::npos)
      << check.Output;
}

namespace {

class ArticleWindow : public ViewerTest {};

}  // namespace

// The bound warned from is the reader's own: a line of LongestArticleLine characters keeps to
// its row, and one character more leaves a blank row under it and, in a full view, pushes
// the first line out of the window.
TEST_F(ArticleWindow, TheShortestLineWarnedOfIsTheFirstThatTakesTwoRows) {
  for (const int length : {LongestArticleLine, LongestArticleLine + 1}) {
    const bool wraps = length > LongestArticleLine;
    TestRecord article = NumberedArticle(20);
    article.Lines[1] = std::string(size_t(length), 'w');
    Put(ArticleFileName, ContentArchive({article}));
    // The key has to be waiting before ShowArticle is called, since the test cannot send one while
    // that call runs.
    Begin("<Esc>");
    ShowArticle(1);
    auto row = [](int r) {
      std::string text = RowText(r, ArticleWindowLeft, ArticleWindowRight);
      // Trims the padding. For a blank row find_last_not_of gives npos, npos + 1 wraps to 0, and
      // erase(0) leaves the empty string that the wrapped case expects.
      return text.erase(text.find_last_not_of(' ') + 1);
    };
    // The window's rows from 6: lines 1 and 2, then line 3, or a blank and line 3 a row lower.
    EXPECT_EQ(row(6), wraps ? article.Lines[1] : "Line 1") << length;
    EXPECT_EQ(row(7), wraps ? "" : article.Lines[1]) << length;
    EXPECT_EQ(row(8), "Line 3") << length;
  }
}
