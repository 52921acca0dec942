// Damaged issues: each of the six files missing, empty, cut short, a directory, a named pipe
// or far too large, and records with their fields at the edges of their types. A tour
// through every entry must end in one of the documented ways: normally, quietly, or with the
// runtime error report and its code; never by a signal or a sanitizer report.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/RunZarph.h"
#include "support/MenuTour.h"
#include "support/IssueFiles.h"

namespace fs = std::filesystem;

namespace {

// The intro, every Info and Articles entry, every screen and picture, then Quit.
std::string Tour() {
  return TourKeys({.Start = "i +5000 ",
                   .AtInfo = "<End> <Esc> ",
                   .AtArticle = "<End> <Esc> ",
                   .AtScreen = "+3000 x ",
                   .AtPicture = "+1000 x ",
                   .Finish = "<Right> <Right> <Enter> +6000"});
}

struct Outcome {
  int ExitCode;
  bool Report;  // the runtime error report on standard error
};

class FaultTest : public ::testing::Test {
 protected:
  void Fill(const ScratchIssue& issue) {
    std::vector<TestRecord> articles(13, NumberedArticle(30)), screens(9);
    for (TestRecord& s : screens) s.Lines = {"\x1b[2J\x1b[1;33mA screen", "\x1b[0m"};
    issue.Put(ArticleFileName, ContentArchive(articles));
    issue.Put(AnsiFileName, ContentArchive(screens));
    issue.Put(PictureFileName, PictureFrames(6));
    issue.Put(PaletteFileName, PaletteFile());
    issue.CopyFrom(ZARPH_CORPUS "/pcx/im_logo_320x200.pcx", IntroFileName);
    issue.CopyFrom(ZARPH_CORPUS "/mod/openmpt_test.mod", ModuleFileName);
  }
  Outcome Tour(const ScratchIssue& issue) {
    const ZarphRun run = issue.Run({"--keys", ::Tour()});
    EXPECT_LT(run.ExitCode, 128) << "ended by a signal";
    EXPECT_EQ(run.Stderr.find("Sanitizer"), std::string::npos) << run.Stderr;
    return {run.ExitCode, run.Stderr.find("Runtime error") != std::string::npos};
  }
};

std::string Path(const ScratchIssue& issue, const std::string& file) { return issue.Directory() + "/data/" + file; }

}  // namespace

TEST_F(FaultTest, EachFileDamagedInEachWay) {
  enum Damage { Missing, Empty, Cut, Directory, Pipe, Huge };
  // What a tour meets: 2/100/5 the runtime error with its code, 0 the end (normal, or the
  // gallery's quiet end without a palette), or "Not a mod" for the music.
  struct Case {
    const char* File;
    Damage What;
    Outcome Expected;
  };
  const Case cases[] = {
      {"ZARPH.TDF", Missing, {2, true}},   {"ZARPH.TDF", Empty, {100, true}},
      {"ZARPH.TDF", Cut, {100, true}},     {"ZARPH.TDF", Directory, {5, true}},
      {"ZARPH.TDF", Pipe, {5, true}},      {"ZARPH.TDF", Huge, {0, false}},
      {"ZARPH.ADF", Missing, {2, true}},   {"ZARPH.ADF", Cut, {100, true}},
      {"ZARPH.ADF", Directory, {5, true}}, {"ZARPH.ADF", Huge, {0, false}},
      {"ZARPH.VDF", Missing, {2, true}},   {"ZARPH.VDF", Cut, {100, true}},
      {"ZARPH.VDF", Pipe, {5, true}},      {"ZARPH.VDF", Huge, {0, false}},
      {"ZARPH.001", Missing, {0, false}},  {"ZARPH.001", Empty, {100, true}},
      {"ZARPH.001", Cut, {0, false}},      {"ZARPH.001", Directory, {0, false}},
      {"ZARPH.001", Pipe, {0, false}},     {"ZARPH.001", Huge, {0, false}},
      {"ZARPH.002", Missing, {0, false}},  {"ZARPH.002", Cut, {0, false}},
      {"ZARPH.002", Directory, {0, false}}, {"ZARPH.002", Huge, {0, false}},
      {"ZARPH.003", Missing, {0, false}},  {"ZARPH.003", Empty, {0, false}},
      {"ZARPH.003", Directory, {0, false}}, {"ZARPH.003", Pipe, {0, false}},
      {"ZARPH.003", Huge, {0, false}},
  };
  for (const Case& c : cases) {
    ScratchIssue issue;
    Fill(issue);
    const std::string path = Path(issue, c.File);
    switch (c.What) {
      case Missing: fs::remove(path); break;
      case Empty: fs::resize_file(path, 0); break;
      case Cut: fs::resize_file(path, fs::file_size(path) * 2 / 3); break;
      case Directory: fs::remove(path), fs::create_directory(path); break;
      case Pipe: fs::remove(path), mkfifo(path.c_str(), 0600); break;
      case Huge: fs::resize_file(path, fs::file_size(path) + (c.File == std::string("ZARPH.001") ? 8 << 20 : 1ll << 32)); break;
    }
    const Outcome got = Tour(issue);
    const std::string what = std::string(c.File) + " damage " + std::to_string(int(c.What));
    EXPECT_EQ(got.ExitCode, c.Expected.ExitCode) << what;
    EXPECT_EQ(got.Report, c.Expected.Report) << what;
  }
}

TEST_F(FaultTest, RecordFieldsAtTheEdgesOfTheirTypes) {
  for (int count : {-32768, 0, 301, 32767}) {
    ScratchIssue issue;
    Fill(issue);
    TestRecord odd = NumberedArticle(300);
    odd.LineCount = count;
    odd.TitleLength = odd.AuthorLength = odd.LineLength = 255;  // every length byte at its top
    std::vector<TestRecord> articles(13, odd), screens(9, odd);
    issue.Put(ArticleFileName, ContentArchive(articles));
    issue.Put(AnsiFileName, ContentArchive(screens));
    const Outcome got = Tour(issue);
    EXPECT_EQ(got.ExitCode, 0) << "LineCount " << count;
    EXPECT_FALSE(got.Report);
  }
}

TEST_F(FaultTest, APaletteAboveSixBitsAndPictureRunsPastTheWindow) {
  ScratchIssue issue;
  Fill(issue);
  issue.Put(PaletteFileName, std::string(768, '\xFF'));
  std::string pcx(128, '\0');
  pcx[1] = 5;
  for (int i = 0; i < 3000; ++i) pcx += "\xFF\x2A";  // 189,000 pixels: three times round the window
  pcx += '\x0C' + std::string(768, '\x40');
  issue.Put(IntroFileName, pcx);
  const Outcome got = Tour(issue);
  EXPECT_EQ(got.ExitCode, 0);
  EXPECT_FALSE(got.Report);
}

TEST_F(FaultTest, ARuntimeErrorSaysOnStandardErrorWhatFailedAndWhatToDo) {
  struct Case {
    const char* What;
    std::function<void(const std::string& archive)> Damage;
    int Code;
    const char* Failed;  // the line after the report: what failed and why
    const char* Advice;  // the line after that
  };
  const Case cases[] = {
      {"missing", [](const std::string& p) { fs::remove(p); }, 2, "ZARPH.TDF: open: No such file", "--data DIR"},
      {"cut", [](const std::string& p) { fs::resize_file(p, 100); }, 100, "ZARPH.TDF: read: the file ends too soon",
       "names what is wrong"},
      {"a directory", [](const std::string& p) { fs::remove(p), fs::create_directory(p); }, 5,
       "ZARPH.TDF: open: it is a directory", "a regular file"},
  };
  for (const Case& c : cases) {
    ScratchIssue issue;
    Fill(issue);
    c.Damage(Path(issue, "ZARPH.TDF"));
    const ZarphRun run = issue.Run({"--keys", "j +5000 <Right> <Enter>"});
    EXPECT_EQ(run.ExitCode, c.Code) << c.What;
    const std::string code = std::to_string(c.Code);
    const std::string failed = "zarph: runtime error " + code + ": " + c.Failed;
    const std::string advice = "zarph-issue check " + issue.Directory() + "/data";
    const size_t report = run.Stderr.find("Runtime error " + code + " at ");
    ASSERT_NE(report, std::string::npos) << c.What << ": " << run.Stderr;
    EXPECT_NE(run.Stderr.find(failed, report), std::string::npos) << c.What << ": " << run.Stderr;
    const size_t advised = run.Stderr.find("\nzarph: ", run.Stderr.find(failed, report) + 1);
    ASSERT_NE(advised, std::string::npos) << c.What << ": " << run.Stderr;
    const std::string adviceLine = run.Stderr.substr(advised + 1, run.Stderr.find('\n', advised + 1) - advised - 1);
    EXPECT_NE(adviceLine.find(c.Advice), std::string::npos) << c.What << ": " << adviceLine;
    EXPECT_NE(adviceLine.find(advice), std::string::npos) << c.What << ": the check of the data directory";
  }
}
