// Whole-program runs over a small issue of the tests' own: the menus, every entry, the quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "support/RunZarph.h"
#include "support/MenuTour.h"
#include "shell/MenuItems.h"
#include "support/IssueFiles.h"

namespace {

// No sound, then past the intro (its files are missing, so it fades over black).
constexpr const char* PastTheIntro = "j +5000 ";

// Drives the whole program with scripted keys and checks the screens and event trace it leaves.
// Each test gets a fresh scratch issue holding 13 articles, 9 ANSI screens and 6 pictures, sends
// one key script through Run, then reads named dumps for what was on screen and the trace for what
// happened and when. The trace helpers split lines of the form "time event", so order, counts and
// timing can be tested apart. A script is one continuous path: each key acts on the menu position
// the keys before it left.
class ShellScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<TestRecord> articles, screens;
    for (int r = 1; r <= 13; ++r) {
      TestRecord a = NumberedArticle(10 + r);
      a.Title = "Article " + std::to_string(r);
      articles.push_back(a);
    }
    for (int r = 1; r <= 9; ++r) {
      TestRecord s;
      // The number in the text identifies the record on screen, while r % 8 keeps the colour code
      // within 30 to 37: screen 9 gives 9 % 8 = 1, hence code 31.
      s.Lines = {"\x1b[1;3" + std::to_string(r % 8) + "mScreen " + std::to_string(r), "\x1b[0m"};
      screens.push_back(s);
    }
    issue_.Put(ArticleFileName, ContentArchive(articles));
    issue_.Put(AnsiFileName, ContentArchive(screens));
    issue_.Put(PictureFileName, PictureFrames(6));
    issue_.Put(PaletteFileName, PaletteFile());
  }

  ZarphRun Run(const std::string& keys) { return issue_.Run({"--keys", keys}); }

  // The events of the trace without their times, and the times alone.
  static std::vector<std::string> Events(const ZarphRun& run) {
    std::vector<std::string> events;
    std::istringstream in(run.Trace);
    // Cuts at the first space only, so "1000 mode 13" becomes "mode 13" and the event keeps its
    // own spaces.
    for (std::string line; std::getline(in, line);) events.push_back(line.substr(line.find(' ') + 1));
    return events;
  }
  static std::vector<long> Times(const ZarphRun& run, const std::string& event) {
    std::vector<long> times;
    std::istringstream in(run.Trace);
    for (std::string line; std::getline(in, line);) {
      // The event must match whole, not by prefix as in Count; stol then reads the leading digits
      // and stops at the space.
      if (line.substr(line.find(' ') + 1) == event) times.push_back(std::stol(line));
    }
    return times;
  }
  // Taking a range lets a test count only what follows a given event, such as the key that quits.
  static long Count(std::vector<std::string>::const_iterator from, std::vector<std::string>::const_iterator to,
                    const std::string& prefix) {
    // rfind with position 0 can match only at the start, which makes it a prefix test. A trailing
    // space in the prefix, as in "open ", keeps longer words out.
    return std::count_if(from, to, [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
  }
  static long Count(const std::vector<std::string>& events, const std::string& prefix) {
    return std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
  }

  ScratchIssue issue_;
};

}  // namespace

TEST_F(ShellScenario, TheMainScreenOpensOnInfoWithItsFirstItem) {
  const ZarphRun run = Run(std::string(PastTheIntro) + "dump:menu <Enter> <Esc>");
  const auto rows = run.DumpRows("menu");
  // Stops the test here on a short dump, since the rows below are indexed up to 23.
  ASSERT_EQ(rows.size(), 25u);
  // Compares the whole row: the 23-character title is centred in 80 columns, (80 - 23) / 2 rounded
  // down to 28 blanks, with nothing after it.
  EXPECT_EQ(rows[1], std::string(28, ' ') + "Zarph Magazine Issue #2");
  EXPECT_NE(rows[6].find("│ Welcome To Zarph  │"), std::string::npos);
  EXPECT_NE(rows[23].find(" Greets.. Credits... General Info..."), std::string::npos);
}

TEST_F(ShellScenario, EachEntryShowsItsRecordAndTheBarReopensOnThePick) {
  // Item 3 of the Articles box opens record 6, so the position in a box is not the record number.
  // In the ANSi box a single Up from the first item wraps round to item 9.
  const ZarphRun run = Run(std::string(PastTheIntro) +
                           "<Right> <Down> <Down> <Enter> dump:article <Esc> dump:back "  // Articles 3: record 6
                           "<Right> <Up> <Enter> +3000 dump:ansi x dump:afteransi "     // ANSi Art 9
                           "<Right> <Down> <Enter> +2000 x dump:afterpicture "           // VGA 2: frame 1
                           "<Right> <Down> <Enter> <C-E> 0 <Enter> dump:afterdialog");  // speed 0
  EXPECT_NE(run.DumpRows("article")[1].find("Title: Article 6"), std::string::npos) << "record 6";
  EXPECT_NE(run.DumpRows("back")[8].find("│ " + std::string(ArticleMenuItems[2]) + " "), std::string::npos)
      << "the Articles box, item 3";
  EXPECT_NE(run.DumpRows("ansi")[1].find("Screen 9"), std::string::npos);
  EXPECT_NE(run.DumpRows("afteransi")[14].find(std::string(AnsiMenuItems[8])), std::string::npos)
      << "box reopened on item 9";
  EXPECT_NE(run.DumpRows("afterpicture")[7].find(std::string(PictureMenuItems[1])), std::string::npos);
  EXPECT_NE(run.DumpRows("afterdialog")[7].find("ANSi Display Speed"), std::string::npos);
  const auto events = Events(run);
  // Compares totals only: a surplus open of one file could be hidden by a surplus close of
  // another.
  EXPECT_EQ(Count(events, "open "), Count(events, "close ")) << "every file closed again";
  EXPECT_EQ(Count(events, "alloc "), Count(events, "free ")) << "every block given back";
}

TEST_F(ShellScenario, QuitFadesTheMusicThenTheScreenAndLeavesTheLogo) {
  // One Left from Info wraps round to Quit. The fades take 256 * 3 + 128 * 20 = 3328 ms, which the
  // 6000 ms wait covers.
  const ZarphRun run = Run(std::string(PastTheIntro) + "<Left> <Enter> +6000");
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  const auto events = Events(run);
  // Finds the first Enter of the run, which is the quitting one because this script presses Enter
  // once.
  const std::vector<std::string>::const_iterator quit = std::find(events.begin(), events.end(), "key 0d 1c");
  ASSERT_NE(quit, events.end());
  // 256 volume steps 3 ms apart, from full to silent.
  std::vector<std::string> volumes;
  for (auto e = quit; e != events.end(); ++e) {
    if (e->rfind("music volumes", 0) == 0) volumes.push_back(*e);
  }
  // Must hold before front and back are read, as neither may be called on an empty vector.
  ASSERT_EQ(volumes.size(), 256u);
  EXPECT_EQ(volumes.front(), "music volumes 255 255 255 255");
  EXPECT_EQ(volumes.back(), "music volumes 0 0 0 0");
  EXPECT_EQ(Count(quit, events.cend(), "delay 3"), 256);
  EXPECT_EQ(Count(quit, events.cend(), "delay 20"), 128) << "64 text levels out, 64 in";
  const auto stop = std::find(quit, events.end(), "music stop");
  const auto mode = std::find(quit, events.end(), "mode 03");
  ASSERT_NE(stop, events.end());
  // Iterators compare by position. If the mode were never set, mode would be the end of the list,
  // which is not before stop, and this would fail too.
  EXPECT_LT(mode, stop) << "the text mode is set before the music stops";
  const auto fadeTimes = Times(run, "delay 20");
  // 64 steps have 63 gaps between them, so the first fade spans 1260 ms only if nothing else in
  // the loop uses up time.
  EXPECT_EQ(fadeTimes[63] - fadeTimes[0], 63 * 20);
  const auto rows = run.TextRows();
  EXPECT_NE(rows[16].find("Zarph Magazine Issue #2"), std::string::npos) << "the logo stays";
  EXPECT_NE(run.Dump.find("cursor 1 23 "), std::string::npos);
  EXPECT_NE(run.Dump.find("dac 000000 00002a"), std::string::npos) << "faded in again";
}

TEST_F(ShellScenario, TheQuitFadeStartsAtFullVolumeWhenMuted) {
  // Two Lefts reach the box before Quit, whose first item mutes; Right then moves on to Quit.
  // Volume events are traced even though no sound device was chosen.
  const ZarphRun run = Run(std::string(PastTheIntro) + "<Left> <Left> <Enter> <Right> <Enter> +6000");
  ASSERT_EQ(run.ExitCode, 0);
  const auto events = Events(run);
  const auto muted = std::find(events.begin(), events.end(), "music volumes 0 0 0 0");
  ASSERT_NE(muted, events.end());
  // Searching from muted + 1 skips the mute itself, so the next volume event is the first step of
  // the fade.
  EXPECT_EQ(*std::find_if(muted + 1, events.end(), [](const std::string& e) { return e.rfind("music volumes", 0) == 0; }),
            "music volumes 255 255 255 255");
}

TEST_F(ShellScenario, EveryRunStartsWithTheBuiltInSettings) {
  const std::string speed = std::string(PastTheIntro) + "<Left> <Left> <Down> <Enter> dump:dialog <C-E> 99 <Enter>";
  // Both runs share one scratch issue. The dump is taken before 99 is entered, so a setting kept
  // by the first run would show in the second.
  for (int run = 0; run < 2; ++run) {
    const ZarphRun result = Run(speed);
    EXPECT_NE(result.DumpRows("dialog")[12].find("ANSi Display Speed: 10"), std::string::npos) << "run " << run;
  }
}

TEST_F(ShellScenario, ANoSoundTourThroughEveryEntryEndsWithExitCodeZero) {
  const ZarphRun run = Run(TourKeys({.Start = PastTheIntro,
                                     .AtInfo = "<PgDn> <Esc> ",
                                     .AtArticle = "<End> <Esc> ",
                                     .AtScreen = "+2000 <Up> ",
                                     .AtPicture = "+1000 x ",
                                     .Finish = std::string(ConfigAndQuit) + "+6000"}));
  // Zero shows that Quit was reached; a script that merely ran out would give 125.
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_TRUE(run.Stderr.empty()) << run.Stderr;
  const auto events = Events(run);
  EXPECT_EQ(Count(events, "error"), 0);
  // This count and the two below equal the records stored in SetUp, so each entry opens its file
  // once.
  EXPECT_EQ(Count(events, "open ZARPH.TDF"), 13);
  EXPECT_EQ(Count(events, "open ZARPH.ADF"), 9);
  EXPECT_EQ(Count(events, "open ZARPH.VDF"), 6);
  EXPECT_EQ(Count(events, "open "), Count(events, "close "));
  EXPECT_EQ(Count(events, "alloc "), Count(events, "free "));
  EXPECT_EQ(Count(events, "music start"), 0);
  EXPECT_NE(run.TextRows()[16].find("Zarph Magazine Issue #2"), std::string::npos);
}

TEST_F(ShellScenario, AnyKeysInAnyOrderLeaveTheProgramWorking) {
  // Keys drawn from everything a keyboard sends, pressed at random moments: the run ends
  // by Quit or at the end of the script, never by a crash, a runtime error or a hang.
  const char* keys[] = {"<Up>", "<Down>", "<Left>", "<Right>", "<Enter>", "<Esc>", "<PgUp>", "<PgDn>", "<Home>",
                        "<End>", "<Ins>", "<Del>", "<Backspace>", "<Tab>", "<F1>", "<F10>", "<C-E>", "<C-W>",
                        "<C-Left>", "<C-Right>", "x", "7", "<x00>", "<xff>", "<s01>"};
  for (unsigned seed = 1; seed <= 3; ++seed) {
    // Fixed seeds and plain remainders, with no library distribution, give the same script
    // everywhere, so a failing seed can be run again.
    std::mt19937 random(seed);
    std::string script = std::string(PastTheIntro) + "<Home> ";
    for (int i = 0; i < 400; ++i) {
      script += "+" + std::to_string(random() % 400) + " ";
      // Enter is favoured so that entries really get opened: 1/8 directly plus 7/8 * 1/25 from the
      // table, about 16% of the keys.
      script += random() % 8 == 0 ? "<Enter> " : std::string(keys[random() % std::size(keys)]) + " ";
    }
    // The random waits add at most 400 * 399 = 159600 ms, well below the limit given.
    const ZarphRun run = issue_.Run({"--keys", script, "--max-time", "900000"});
    EXPECT_TRUE(run.ExitCode == 0 || run.ExitCode == 125) << "seed " << seed << ": " << run.ExitCode << " " << run.Stderr;
    EXPECT_EQ(run.Trace.find(" error "), std::string::npos) << "seed " << seed;
  }
}
