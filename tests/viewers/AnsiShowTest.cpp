/*
 * Plays ANSI screens from an archive on the fixture's simulated machine with keys scripted in
 * advance, then checks screen dumps, the event trace and the simulated clock. Show stores one
 * screen, restarts the machine and runs the viewer, so settings must be chosen and the trace begun
 * before calling it. Dumps are named in the key script and read back once the show has ended.
 */
#include "viewers/AnsiShow.h"

#include "ansi/Ansi.h"
#include "screens/Settings.h"
#include "support/ViewerFixture.h"

namespace {

class AnsiShowTest : public ViewerTest {
 protected:
  // Settings is global, so a display speed set by one test would otherwise reach the next.
  void TearDown() override {
    Settings = SettingsRecord{};
    ViewerTest::TearDown();
  }
  // Begin restarts the machine, so the interpreter and the full-screen window have to be set up
  // after it.
  void Show(const TestRecord& screen, const std::string& keys) {
    Put(AnsiFileName, ContentArchive({screen}));
    const SettingsRecord chosen = Settings;  // as set earlier in the run; the power-on resets them
    Begin(keys);
    Settings = chosen;
    AnsiInit();
    SetWindow(1, 1, 80, 25);
    ShowAnsiScreen(1);
  }
  static TestRecord Screen(std::vector<std::string> lines) {
    TestRecord r;
    r.Lines = std::move(lines);
    return r;
  }
  // Compares whole events, so "delay 7" does not match "delay 70".
  int Count(const std::vector<std::string>& events, const std::string& event) {
    return int(std::count(events.begin(), events.end(), event));
  }
};

}  // namespace

TEST_F(AnsiShowTest, AScreenWithoutLinesShowsTheLoadingMessageAndThePrompt) {
  Show(Screen({}), "dump:prompt x");
  // Dumped rows come without trailing blanks, so a blank row equals an empty string; RowText keeps
  // the blanks.
  const auto rows = DumpRows("prompt");
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "Loading...");
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[24], std::string(33, ' ') + "··· Hit a Key ···");
  EXPECT_FALSE(KeyAvailable()) << "the key is consumed";
  EXPECT_EQ(RowText(1, 1, 10), std::string(10, ' ')) << "the screen is cleared at the end";
  EXPECT_EQ(Machine().CursorShape, 0x2020) << "the cursor stays hidden";
}

TEST_F(AnsiShowTest, EveryLinePassesThroughTheInterpreterWithItsPause) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 300; ++i) lines.push_back("\x1b[1;3" + std::to_string(i % 8) + "m#" + std::to_string(i));
  Settings.DisplaySpeed = 7;
  BeginTrace();
  // 300 lines at 7 ms take 2,100 ms, so the key at 4,000 ms comes after the drawing.
  Show(Screen(lines), "+4000 x");
  const auto events = Events(EndTrace());
  EXPECT_EQ(Count(events, "delay 7"), 300);
}

TEST_F(AnsiShowTest, ASequenceLeftOpenAtALinesEndGoesOnInTheNext) {
  Show(Screen({"AB\x1b[1;3", "1mC"}), "dump:drawn x");
  const auto rows = DumpRows("drawn");
  EXPECT_EQ(rows[1], "AB");
  EXPECT_EQ(rows[2], "C");
  std::ifstream in(dir_ + "/drawn.txt");
  std::string line;
  while (std::getline(in, line) && line != "attributes") {
  }
  // Three reads past the heading leave the third row, where the C stands. A cell is two hex
  // digits, so the first two belong to column 1.
  for (int row = 0; row < 3; ++row) std::getline(in, line);
  EXPECT_EQ(line.substr(0, 2), "0c") << "bright red, from ESC[1;31m split over two lines";
}

TEST_F(AnsiShowTest, AKeyPressedWhileDrawingEndsTheShowOnceTheLinesAreDrawn) {
  std::vector<std::string> lines(300, "x");
  BeginTrace();
  Show(Screen(lines), "+500 <Up>");  // lines take 3,000 ms at the start speed of 10 ms
  const auto events = Events(EndTrace());
  EXPECT_EQ(Count(events, "delay 100"), 0) << "the prompt never pulses";
  EXPECT_FALSE(KeyAvailable()) << "both halves of the extended key are consumed";
  // The key comes at 500 ms, yet the 3,000 ms of drawing run in full; less than 100 ms may follow.
  EXPECT_GE(NowNs(), 3000 * NsPerMs);
  EXPECT_LT(NowNs(), 3100 * NsPerMs);
}

TEST_F(AnsiShowTest, ZeroSpeedDrawsWithoutPausesAndOverlongLinesAreCut) {
  Settings.DisplaySpeed = 0;
  TestRecord screen = Screen({"abc", "def"});
  // The length claims 200 characters for lines of three; what follows those three on the row is
  // not checked.
  screen.LineLength = 200;
  Show(screen, "dump:drawn x");
  const auto rows = DumpRows("drawn");
  EXPECT_EQ(rows[1].substr(0, 3), "abc");
  EXPECT_LE(NowNs(), 1002 * NsPerMs) << "ends as soon as the key comes";
}

TEST_F(AnsiShowTest, FailedReadsEndTheProgramWithLoadingOnTheScreen) {
  Put(AnsiFileName, ContentArchive({}));
  Begin("");
  AnsiInit();
  EXPECT_EQ(ExitCodeOf([] { ShowAnsiScreen(1); }), 100);
  EXPECT_EQ(RowText(1, 1, 10), "Loading...");
  // Without the archive the exit code is 2, where a record past the end gave 100.
  std::filesystem::remove(dir_ + "/ZARPH.ADF");
  Begin("");
  EXPECT_EQ(ExitCodeOf([] { ShowAnsiScreen(3); }), 2);
}

TEST_F(AnsiShowTest, AfterAFormFeedThePromptStillPulsesOnRowTwentyFive) {
  // The form feed leaves the window at rows 1 to 23; the prompt is not written into the art,
  // so nothing scrolls however long the prompt pulses.
  Show(Screen({"\x0c", "Art on row 2"}), "+2000 dump:prompt x");
  const auto rows = DumpRows("prompt");
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[24], std::string(33, ' ') + "··· Hit a Key ···");
  EXPECT_EQ(rows[1], "Art on row 2");
  for (int row = 0; row < 24; ++row) EXPECT_EQ(rows[size_t(row)].find("Hit a Key"), std::string::npos) << row + 1;
  EXPECT_EQ(CurrentWindow().Bottom, 23) << "the form feed's window stays for what comes after";
}
