// Whole-program runs on the sample issue whose final screen dumps are kept, whole, under
// tests/golden/NAME.txt, so that a change to what the user sees shows up as a diff in review.
//
// ZARPH_UPDATE_GOLDEN=1 rewrites the golden files from the runs instead of comparing; look at
// the rewritten files (and `zarph --png`) before committing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless/HeadlessHost.h"
#include "support/RunZarph.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// No sound, then past the intro, which lasts about 4.4 s.
constexpr const char* PastTheIntro = "j +5000 ";

constexpr size_t MostLinesReported = 30;

struct GoldenScreen {
  const char* Name;  // the test's name and its file's, NAME.txt
  const char* Keys;  // after PastTheIntro
  int ExitCode;
};

void PrintTo(const GoldenScreen& screen, std::ostream* out) { *out << screen.Name; }

// Each script stops on its screen: the dump is written when the keys run out, or, for the
// logo, when the program ends.
const GoldenScreen GoldenScreens[] = {
    {"MainMenu", "", ExitEndOfScript},
    {"Article", "<Right> <Enter> +1000", ExitEndOfScript},  // Articles, item 1
    // The prompt's pulse stands at its brightest step here.
    {"AnsiScreen", "<Right> <Right> <Enter> +3200", ExitEndOfScript},
    {"SettingsDialog", "<Left> <Left> <Down> <Enter> +1000", ExitEndOfScript},  // display speed
    {"ExitLogo", "<Left> <Enter> +6000", 0},  // Quit, its fades, the logo
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines where two dumps differ, by number, as "-expected" and "+got"; empty when equal.
// Dumps keep every field on a line of its own, so lines are compared where they stand.
std::string GoldenDifference(const std::string& expected, const std::string& got) {
  const std::vector<std::string> want = Lines(expected), have = Lines(got);
  std::ostringstream report;
  size_t differing = 0;
  for (size_t i = 0; i < std::max(want.size(), have.size()); ++i) {
    const bool inWant = i < want.size(), inHave = i < have.size();
    if (inWant && inHave && want[i] == have[i]) continue;
    if (++differing > MostLinesReported) continue;
    report << "@@ line " << i + 1 << "\n";
    report << (inWant ? "-" + want[i] : "-(no line)") << "\n";
    report << (inHave ? "+" + have[i] : "+(no line)") << "\n";
  }
  if (differing > MostLinesReported) report << "... and " << differing - MostLinesReported << " more lines\n";
  if (differing == 0 && expected != got) report << "the same lines, but not the same line ends\n";
  return report.str();
}

}  // namespace

class GoldenScreenTest : public ::testing::TestWithParam<GoldenScreen> {};

TEST_P(GoldenScreenTest, TheFinalDumpMatchesItsGoldenFile) {
  const GoldenScreen& screen = GetParam();
  ScratchIssue scratch;
  for (const auto& file : fs::directory_iterator(ZARPH_SAMPLE_ISSUE)) {
    scratch.CopyFrom(file.path().string(), file.path().filename().string());
  }
  const ZarphRun run = scratch.Run({"--keys", std::string(PastTheIntro) + screen.Keys});
  ASSERT_EQ(run.ExitCode, screen.ExitCode) << run.Stderr;
  ASSERT_FALSE(run.Dump.empty()) << "no dump written";

  const fs::path golden = fs::path(ZARPH_SOURCE_DIR) / "tests" / "golden" / (std::string(screen.Name) + ".txt");
  const char* update = std::getenv("ZARPH_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(golden, std::ios::binary) << run.Dump;
    ASSERT_EQ(ReadWholeFile(golden), run.Dump) << "cannot write " << golden;
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden << " is missing; ZARPH_UPDATE_GOLDEN=1 writes it";
  const std::string difference = GoldenDifference(ReadWholeFile(golden), run.Dump);
  EXPECT_TRUE(difference.empty()) << golden << " (-) and this run (+) differ:\n" << difference;
}

INSTANTIATE_TEST_SUITE_P(Screens, GoldenScreenTest, ::testing::ValuesIn(GoldenScreens),
                         [](const ::testing::TestParamInfo<GoldenScreen>& info) { return std::string(info.param.Name); });

TEST(GoldenDifference, ReportsOnlyTheDifferingLinesByNumber) {
  EXPECT_EQ(GoldenDifference("a\nb\nc\n", "a\nb\nc\n"), "");
  EXPECT_EQ(GoldenDifference("a\nb\nc\n", "a\nB\nc\n"), "@@ line 2\n-b\n+B\n");
  EXPECT_EQ(GoldenDifference("a\nb\n", "a\nb\nc\n"), "@@ line 3\n-(no line)\n+c\n");
  EXPECT_EQ(GoldenDifference("a\nb\nc\n", "a\n"), "@@ line 2\n-b\n+(no line)\n@@ line 3\n-c\n+(no line)\n");
  EXPECT_EQ(GoldenDifference("a\nb", "a\nb\n"), "the same lines, but not the same line ends\n");
}

TEST(GoldenDifference, StopsAfterItsMostLines) {
  std::string expected, got;
  for (size_t i = 0; i < MostLinesReported + 10; ++i) {
    expected += "x\n";
    got += "y\n";
  }
  const std::string report = GoldenDifference(expected, got);
  EXPECT_NE(report.find("@@ line " + std::to_string(MostLinesReported) + "\n"), std::string::npos);
  EXPECT_EQ(report.find("@@ line " + std::to_string(MostLinesReported + 1) + "\n"), std::string::npos);
  EXPECT_NE(report.find("... and 10 more lines\n"), std::string::npos);
}
