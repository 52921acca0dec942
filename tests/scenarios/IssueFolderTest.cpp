// The first run on a folder that holds no issue: the program's screen stays its own ("Not a
// mod", or the runtime error report), and one line on standard error says what to do.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "support/RunZarph.h"

namespace fs = std::filesystem;

namespace {

struct FolderRun {
  int ExitCode = -1;
  std::string Stderr;
  std::vector<std::string> Rows;  // the final screen's text
};

// zarph --headless without --data, started in the scratch issue's data folder as a user
// starts it in a folder of their own.
FolderRun RunInDataFolder(const ScratchIssue& issue, const std::string& keys) {
  const std::string folder = issue.Directory() + "/data", dump = issue.Directory() + "/final.txt";
  const std::string err = issue.Directory() + "/stderr";
  FolderRun run;
  run.ExitCode = RunProcess({"env", "-C", folder, ZARPH_BINARY, "--headless", "--dump", dump, "--keys", keys}, {},
                            "/dev/null", err);
  run.Stderr = ReadWholeFile(err);
  ZarphRun parsed;
  parsed.Dump = ReadWholeFile(dump);
  run.Rows = parsed.TextRows();
  return run;
}

size_t Lines(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

TEST(IssueFolder, AFolderWithoutTheIssueKeepsTheScreenAndSaysWhatToDo) {
  struct Case {
    const char* What;
    const char* Keys;
    int Code;
    const char* Screen;  // how a row of the final screen begins: the program's own ending
  };
  const Case cases[] = {
      {"no module", "i", 0, "Not a mod"},
      {"no articles", "j +5000 <Right> <Enter>", 2, "Runtime error 2 at open ZARPH.TDF."},
  };
  for (const Case& c : cases) {
    ScratchIssue issue;
    issue.Put("README.TXT", "not an issue");
    const FolderRun run = RunInDataFolder(issue, c.Keys);
    EXPECT_EQ(run.ExitCode, c.Code) << c.What << ": " << run.Stderr;
    EXPECT_TRUE(std::any_of(run.Rows.begin(), run.Rows.end(),
                            [&](const std::string& row) { return row.rfind(c.Screen, 0) == 0; }))
        << c.What << ": no row begins with " << c.Screen;
    const std::string note =
        "zarph: no issue was found in the current folder " + fs::canonical(issue.Directory() + "/data").string();
    EXPECT_EQ(Lines(run.Stderr, note), 1u) << c.What << ": " << run.Stderr;
    EXPECT_NE(run.Stderr.find("give --data the folder"), std::string::npos) << c.What << ": " << run.Stderr;
    const bool installed = fs::is_directory(ZARPH_INSTALLED_ISSUE);
    EXPECT_EQ(run.Stderr.find(ZARPH_INSTALLED_ISSUE) != std::string::npos, installed)
        << c.What << ": the installed issue is named only when it is there: " << run.Stderr;
  }
}

TEST(IssueFolder, OneFileOfTheIssueInAnyCaseIsEnoughToSayNothing) {
  ScratchIssue issue;
  issue.Put("zarph.003", "not a module either");
  const FolderRun run = RunInDataFolder(issue, "i");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Stderr.find("no issue was found"), std::string::npos) << run.Stderr;
}

TEST(IssueFolder, AFolderThatCannotBeListedIsSaidToBeUnreadable) {
  // Root lists any folder whatever its mode; the check itself is tested in tests/main.
  if (geteuid() == 0) GTEST_SKIP() << "root may read a folder of mode 0";
  ScratchIssue issue;
  const std::string folder = issue.Directory() + "/data";
  ASSERT_EQ(chmod(folder.c_str(), 0300), 0);
  const ZarphRun run = issue.Run({"--keys", "i"});
  chmod(folder.c_str(), 0700);
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.TextRows().at(5), "Not a mod");
  EXPECT_NE(run.Stderr.find("zarph: cannot read the folder " + folder + ": Permission denied"), std::string::npos)
      << run.Stderr;
}
