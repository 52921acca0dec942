// The published page in real browsers, each case in each engine (Chromium, Firefox ESR,
// WebKitGTK): the browser loads it from a loopback server and runs key scripts on the program's
// virtual clock (and Chromium's own); each must leave the screen the headless host leaves with the same script, the
// canvas at scale 1 must be the headless host's PNG pixel for pixel, and the trace must carry
// the quit's fade of the channel volumes.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <tuple>

#include "issuelib/PngFiles.h"
#include "support/MenuTour.h"
#include "support/Process.h"
#include "support/PublishedSite.h"
#include "support/RunZarph.h"
#include "support/TestFiles.h"
#include "support/WebPage.h"

namespace fs = std::filesystem;

namespace {

// Virtual time enough for the longest script here (some 13 s of the program's clock); the
// page runs a script as fast as it can, so this is seldom all used.
constexpr int BudgetMs = 60000;
constexpr const char* IssueFiles[] = {"ZARPH.TDF", "ZARPH.ADF", "ZARPH.VDF", "ZARPH.001",
                                      "ZARPH.002", "ZARPH.003", "ZARPH.TTL"};

std::string UrlEncoded(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string encoded;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += char(c);
    } else {
      encoded += {'%', hex[c >> 4], hex[c & 15]};
    }
  }
  return encoded;
}

// A number as the page writes it: 12,345.
std::string ThousandsOf(uintmax_t number) {
  std::string digits = std::to_string(number);
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), ",");
  return digits;
}

// A copy of the sample issue, the page published from it, and a server for the page.
class PublishedIssue {
 public:
  PublishedIssue() {
    for (const char* name : IssueFiles) issue_.CopyFrom(std::string(ZARPH_SAMPLE_ISSUE) + "/" + name, name);
  }
  const ScratchIssue& Issue() const { return issue_; }
  // Publishes the issue as it stands now; false with the tool's output in `error`.
  bool Publish(std::string& error) {
    server_.reset();
    const std::string site = issue_.Directory() + "/site";
    int status = 0;
    error = ProcessOutput({ZARPH_ISSUE_TOOL, "web", issue_.Directory() + "/data", site, "--force"}, status, true);
    if (status != 0) return false;
    server_ = std::make_unique<LoopbackServer>(site);
    if (server_->Port() == 0) {
      error = "the loopback server did not start";
      return false;
    }
    return true;
  }
  std::string PageUrl(const std::string& fragment) const { return server_->Url("index.html#" + fragment); }
  std::string Site() const { return issue_.Directory() + "/site"; }
  // The site served again, as `served` says; false when the server did not start.
  bool Serve(const ServedAs& served) {
    server_ = std::make_unique<LoopbackServer>(Site(), served);
    return server_->Port() != 0;
  }
  // The address of `path` on the server, as served.
  std::string Url(const std::string& path) const { return server_->Url(path); }

 private:
  ScratchIssue issue_;
  std::unique_ptr<LoopbackServer> server_;
};

// The page published and served, and the engine to load it in; the test is skipped where that
// engine is not installed (failed instead when the tests must have their browsers).
class PageInEngine : public ::testing::Test {
 protected:
  virtual BrowserEngine Engine() const = 0;

  void SetUp() override {
    const std::string why = !ZARPH_WEB_PAGE_BUILT
                                ? "the web page is not built: scripts/install-deps web, then build again"
                                : EngineMissing(Engine());
    if (!why.empty()) {
      if (BrowserTestsRequired()) FAIL() << why;
      GTEST_SKIP() << why;
    }
    if (Engine() == BrowserEngine::Chromium) {
      if (const std::string& problem = BrowserStartProblem(); !problem.empty()) FAIL() << problem;
    }
    std::string error;
    ASSERT_TRUE(published_.Publish(error)) << error;
  }

  // The page's final document at `url`; empty, with a failure, when the browser failed.
  std::string DocumentAt(const std::string& url) const {
    const EnginePage page = EngineDocument(Engine(), url, BudgetMs);
    EXPECT_EQ(page.Error, "");
    return page.Document;
  }
  // The page's final document for `keys`, run with `options` (without the leading '&').
  std::string PageDocument(const std::string& keys, const std::string& options = "dump") const {
    return DocumentAt(published_.PageUrl("keys=" + UrlEncoded(keys) + "&" + options));
  }

  PublishedIssue published_;
};

class BrowserPageTest : public PageInEngine, public ::testing::WithParamInterface<BrowserEngine> {
 protected:
  BrowserEngine Engine() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Engines, BrowserPageTest, ::testing::ValuesIn(BrowserEngines),
                         [](const auto& info) { return EngineName(info.param); });

struct ScreenCase {
  const char* Name;
  const char* Keys;
};

void PrintTo(const ScreenCase& screen, std::ostream* out) { *out << screen.Name; }

// One screen of each kind the program shows, each left standing when the keys run out (the
// quit ends the program itself, on its logo).
const ScreenCase Screens[] = {
    {"MainMenu", "j +5000 "},
    {"Article", "j +5000 <Right> <Enter> +1000"},
    {"AnsiScreen", "j +5000 <Right> <Right> <Enter> +3200"},
    {"Picture", "j +5000 <Right> <Right> <Right> <Enter> +6000"},
    {"SettingsDialog", "j +5000 <Left> <Left> <Down> <Enter> +1000"},
    {"Quit", "j +5000 <Left> <Enter> +6000"},
};

class BrowserScreenTest : public PageInEngine,
                          public ::testing::WithParamInterface<std::tuple<BrowserEngine, ScreenCase>> {
 protected:
  BrowserEngine Engine() const override { return std::get<0>(GetParam()); }
};

TEST_P(BrowserScreenTest, ThePageLeavesTheScreenTheHeadlessHostLeaves) {
  const ScreenCase& screen = std::get<1>(GetParam());
  const ZarphRun headless = published_.Issue().Run({"--keys", screen.Keys});
  const std::string document = PageDocument(screen.Keys);
  bool found = false;
  const std::string dump = PreText(document, "zarph-dump", found);
  ASSERT_TRUE(found) << "no dump on the page; its document:\n" << document.substr(0, 2000);
  EXPECT_EQ(dump, headless.Dump);
  EXPECT_EQ(PageExitStatus(document), std::to_string(headless.ExitCode));
}

INSTANTIATE_TEST_SUITE_P(Screens, BrowserScreenTest,
                         ::testing::Combine(::testing::ValuesIn(BrowserEngines), ::testing::ValuesIn(Screens)),
                         [](const auto& info) {
                           return std::string(std::get<1>(info.param).Name) + "_" + EngineName(std::get<0>(info.param));
                         });

TEST_P(BrowserPageTest, AWholeTourEndsOnTheHeadlessHostsLogo) {
  // Every entry of the four content menus, the dialogs and Quit: two minutes of the
  // program's clock, which the page's virtual clock runs through in a second or so.
  const std::string keys = TourKeys({.Start = "j +5000 ",
                                     .AtInfo = "<PgDn> <Esc> ",
                                     .AtArticle = "<End> <Esc> ",
                                     .AtScreen = "+2000 <Up> ",
                                     .AtPicture = "+1000 x ",
                                     .Finish = std::string(ConfigAndQuit) + "+6000"});
  const ZarphRun headless = published_.Issue().Run({"--keys", keys});
  ASSERT_EQ(headless.ExitCode, 0) << headless.Stderr;
  const std::string document = PageDocument(keys, "dump&trace");
  bool found = false;
  EXPECT_EQ(PreText(document, "zarph-dump", found), headless.Dump);
  EXPECT_EQ(PageExitStatus(document), "0");
  // The same events at the same times, but for the device list each host offers.
  std::string trace = PreText(document, "zarph-trace", found);
  ASSERT_TRUE(found);
  const std::string pageDevices = " music devices aj\n", headlessDevices = " music devices ij\n";
  ASSERT_NE(trace.find(pageDevices), std::string::npos);
  trace.replace(trace.find(pageDevices), pageDevices.size(), headlessDevices);
  EXPECT_EQ(trace, headless.Trace);
}

TEST_P(BrowserPageTest, TheCanvasAtScaleOneIsTheHeadlessHostsPicture) {
  const std::string keys = "j +5000 <Right> <Enter> +1000";  // an article: text, colours, the cursor
  const std::string expected = published_.Issue().Directory() + "/expected.png";
  const ZarphRun headless = published_.Issue().Run({"--keys", keys, "--png", expected});
  ASSERT_EQ(headless.ExitCode, 125) << headless.Stderr;
  std::string error;
  const std::string shot = published_.Issue().Directory() + "/page.png";
  ASSERT_TRUE(EngineScreenshot(Engine(), published_.PageUrl("keys=" + UrlEncoded(keys) + "&scale=1"), BudgetMs, 720,
                               400, shot, error))
      << error;

  PngPicture want, got;
  ASSERT_TRUE(ReadPng(expected, want, error)) << error;
  ASSERT_TRUE(ReadPng(shot, got, error)) << error;
  ASSERT_EQ(got.Width, want.Width);
  ASSERT_EQ(got.Height, want.Height);
  size_t differing = 0;
  for (size_t i = 0; i < want.Rgb.size(); ++i) differing += want.Rgb[i] != got.Rgb[i];
  EXPECT_EQ(differing, 0u) << "of " << want.Rgb.size() << " pixels";
}

// The lines of a trace that set the music's channel volumes, times included.
std::vector<std::string> VolumeLines(const std::string& trace) {
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    if (line.find(" music volumes ") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

TEST_P(BrowserPageTest, TheTraceShowsTheQuitFadingTheChannelVolumes) {
  // The page's own output (a.) with the music, then Quit: its fade sets the volumes 256 times.
  const std::string document = PageDocument("a +5000 <Left> <Enter> +6000", "trace");
  bool found = false;
  const std::string trace = PreText(document, "zarph-trace", found);
  ASSERT_TRUE(found) << document.substr(0, 2000);
  EXPECT_NE(trace.find(" music output Default system output\n"), std::string::npos) << trace.substr(0, 400);
  EXPECT_NE(trace.find(" music start device=0 "), std::string::npos);

  // The headless host's null output (i.) runs the same fade at the same times.
  const ZarphRun headless = published_.Issue().Run({"--keys", "i +5000 <Left> <Enter> +6000"});
  const std::vector<std::string> fade = VolumeLines(trace);
  EXPECT_GE(fade.size(), 256u);
  EXPECT_EQ(fade, VolumeLines(headless.Trace));
  ASSERT_FALSE(fade.empty());
  EXPECT_NE(fade.back().find(" music volumes 0 0 0 0"), std::string::npos) << fade.back();
}

TEST_P(BrowserPageTest, ADamagedFileEndsInTheRuntimeErrorReportOnThePagesScreen) {
  const std::string tdf = published_.Issue().Directory() + "/data/ZARPH.TDF";
  fs::resize_file(tdf, 1000);  // its records cut short
  std::string error;
  ASSERT_TRUE(published_.Publish(error)) << error;
  const std::string keys = "j +5000 <Right> <Enter> +1000";
  const ZarphRun headless = published_.Issue().Run({"--keys", keys});
  ASSERT_NE(headless.Dump.find("Runtime error"), std::string::npos) << headless.Dump;
  bool found = false;
  EXPECT_EQ(PreText(PageDocument(keys), "zarph-dump", found), headless.Dump);
  EXPECT_TRUE(found);
}

TEST_P(BrowserPageTest, AnIssuesTextReachesTheDocumentOnlyAsText) {
  // A menu title written as markup: it shows in the menu, and in the page's dump as the text
  // it is, never as an element of the page.
  const std::string titles = published_.Issue().Directory() + "/data/ZARPH.TTL";
  std::string text = ReadWholeFile(titles);
  const std::string plain = "ZARPH.TDF 1 Welcome To Zarph";
  ASSERT_NE(text.find(plain), std::string::npos);
  text.replace(text.find(plain), plain.size(), "ZARPH.TDF 1 <img src=x onerror=1>");
  published_.Issue().Put("ZARPH.TTL", text);
  std::string error;
  ASSERT_TRUE(published_.Publish(error)) << error;

  const std::string document = PageDocument("j +5000 ");
  bool found = false;
  EXPECT_NE(PreText(document, "zarph-dump", found).find("<img src=x onerror=1>"), std::string::npos);
  EXPECT_TRUE(found);
  EXPECT_NE(document.find("&lt;img src=x onerror=1&gt;"), std::string::npos);
  EXPECT_EQ(document.find("<img"), std::string::npos);
}

TEST_P(BrowserPageTest, AMalformedScriptInTheAddressIsReportedAndNothingRuns) {
  const std::string document = PageDocument("j <Entr>");
  EXPECT_EQ(PageExitStatus(document), "2");
  EXPECT_NE(document.find("unknown key name"), std::string::npos) << document.substr(0, 2000);
}

TEST_P(BrowserPageTest, OpenShowsTheEntryOfTheLinkAfterTheIntro) {
  // #open=2.1: the Articles menu's first article, as its menu path shows it.
  const ZarphRun headless = published_.Issue().Run({"--keys", "j +5000 <Right> <Enter> +1000"});
  const std::string document = DocumentAt(published_.PageUrl("open=2.1&keys=" + UrlEncoded("j +7000") + "&dump"));
  bool found = false;
  const std::string dump = PreText(document, "zarph-dump", found);
  ASSERT_TRUE(found) << document.substr(0, 2000);
  // The same article on the screen; the times differ, since the link's keys came sooner.
  auto textOf = [](const std::string& d) { return d.substr(d.find("\ntext\n")); };
  EXPECT_EQ(textOf(dump), textOf(headless.Dump));
}

// ---- Hostile addresses: what the page refuses, and the limits it keeps as the headless host
// keeps them.

TEST_P(BrowserPageTest, AnAddressAskingForWhatNoOptionGivesIsRefusedAndNothingRuns) {
  const struct {
    const char* Options;
    const char* Says;
  } cases[] = {
      {"open=9.9", "open=9.9: there is no menu 9; the entries that show a record are items 1 to 3 of menu 1"},
      {"open=6.1", "open=6.1: the entries of menu 6 show no record"},
      {"open=5.2", "open=5.2: the entries of menu 5 show no record"},
      {"open=2.11", "open=2.11: menu 2 has no item 11"},
      {"open=two", "open=two: give the menu and the item as two numbers, as in open=2.1"},
      {"max-time=0", "max-time takes a whole number of ms from 1 to 86400000"},
      {"max-time=86400001", "max-time takes a whole number of ms from 1 to 86400000"},
      // Beyond 32 bits, where it would once wrap round to a short gap.
      {"gap=4294967297", "gap takes a whole number of ms from 0 to 86400000, as --key-gap does"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Options);
    const std::string document = PageDocument("j +7000", std::string(c.Options) + "&dump");
    EXPECT_EQ(PageExitStatus(document), "2");
    EXPECT_NE(document.find(c.Says), std::string::npos) << document.substr(0, 2000);
    bool found = true;
    PreText(document, "zarph-dump", found);
    EXPECT_FALSE(found) << "the program ran";
  }
}

TEST_P(BrowserPageTest, TheTimeLimitStopsThePageAsItStopsTheHeadlessHost) {
  const struct {
    const char* Options;           // of the page
    std::vector<std::string> Args;  // of the headless host
  } cases[] = {
      {"max-time=8000&dump", {"--max-time", "8000"}},
      {"dump", {}},  // 600,000 ms unless given
  };
  const std::string keys = "j +5000 <Right> +700000";  // an open menu, until the limit
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Options);
    std::vector<std::string> args = {"--keys", keys};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const ZarphRun headless = published_.Issue().Run(args);
    ASSERT_EQ(headless.ExitCode, 124) << headless.Stderr;
    const size_t said = headless.Stderr.find("headless: time limit of ");
    ASSERT_NE(said, std::string::npos) << headless.Stderr;
    const std::string message = headless.Stderr.substr(said, headless.Stderr.find('\n', said) - said);
    const std::string document = PageDocument(keys, c.Options);
    EXPECT_EQ(PageExitStatus(document), "124");
    EXPECT_NE(document.find(message), std::string::npos) << message << "\n" << document.substr(0, 2000);
    bool found = false;
    EXPECT_EQ(PreText(document, "zarph-dump", found), headless.Dump);
    EXPECT_TRUE(found);
  }
}

TEST_P(BrowserPageTest, AKeyScriptOfFortyKilobytesRunsAsOnTheHeadlessHost) {
  // Larger than the program's memory holds at its start: the page's copy of it outlives the
  // memory's growth.
  std::string keys = "j +5000 <Right> ";
  while (keys.size() < 40 * 1024) keys += "<Down> +10 ";
  keys += "<Enter> +1000";
  const ZarphRun headless = published_.Issue().Run({"--keys", keys});
  ASSERT_EQ(headless.ExitCode, 125) << headless.Stderr;
  const std::string document = PageDocument(keys);
  EXPECT_EQ(PageExitStatus(document), "125") << document.substr(0, 2000);
  bool found = false;
  EXPECT_EQ(PreText(document, "zarph-dump", found), headless.Dump);
  EXPECT_TRUE(found);
}

// ---- Real servers and real networks.

// The lines of the server's log of requests that ask for a stem's piece.
size_t StemRequests(const std::string& log) {
  size_t count = 0;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) count += line.find("/music/channel-") != std::string::npos;
  return count;
}

TEST_P(BrowserPageTest, TheMusicIsFetchedOnlyWhenTheReaderChoosesSound) {
  const struct {
    const char* What;
    const char* Keys;
    bool Fetched;
  } cases[] = {
      {"No sound", "j +5000 <Right> <Enter> +1000", false},
      {"the system's output", "a +5000 <Right> <Enter> +1000", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string log = published_.Issue().Directory() + "/requests.txt";
    std::filesystem::remove(log);
    ASSERT_TRUE(published_.Serve({.Prefix = "/", .RequestLog = log}));
    const std::string document = DocumentAt(published_.Url("index.html#keys=" + UrlEncoded(c.Keys) + "&dump"));
    bool found = false;
    PreText(document, "zarph-dump", found);
    ASSERT_TRUE(found) << document.substr(0, 2000);
    const std::string requests = ReadWholeFile(log);
    EXPECT_NE(requests.find("/issue/ZARPH."), std::string::npos) << requests;
    if (c.Fetched) {
      EXPECT_GE(StemRequests(requests), 4u) << "the first piece of each of the four stems\n" << requests;
    } else {
      EXPECT_EQ(StemRequests(requests), 0u) << requests;
    }
  }
}

// A host that gives the folder's page at its name without the trailing slash: the page asks for
// its files inside the folder, not beside it, and runs as it does at its own address.
TEST_P(BrowserPageTest, ServedAtTheFoldersNameWithoutItsSlashThePageFindsItsFiles) {
  const std::string log = published_.Issue().Directory() + "/requests.txt";
  ASSERT_TRUE(published_.Serve({.Prefix = "/magazines/zarph", .RequestLog = log}));
  const std::string keys = "j +5000 <Right> <Enter> +1000";
  const ZarphRun headless = published_.Issue().Run({"--keys", keys});
  const std::string document = DocumentAt(published_.Url("magazines/zarph#keys=" + UrlEncoded(keys) + "&dump"));
  bool found = false;
  EXPECT_EQ(PreText(document, "zarph-dump", found), headless.Dump);
  EXPECT_TRUE(found) << document.substr(0, 2000);
  std::istringstream requests(ReadWholeFile(log));
  for (std::string line; std::getline(requests, line);) {
    if (line != "/magazines/zarph" && line.rfind("/magazines/zarph/", 0) != 0 && line != "/favicon.ico") {
      ADD_FAILURE() << "asked for " << line << ", outside the page's folder";
    }
  }
}

// A file the server does not give, or gives cut short, is named on the page with what went
// wrong; the program, missing it, says so as the other hosts do.
TEST_P(BrowserPageTest, AFileThatDoesNotArriveIsNamedOnThePage) {
  const std::string site = published_.Site();
  const struct {
    const char* What;
    std::function<std::string()> Break;  // breaks the site, gives what the page must say
  } cases[] = {
      {"an issue's file missing", [&] {
         const std::string intro = PublishedIssueFile(site, "ZARPH.001");
         std::filesystem::remove(intro);
         return intro.substr(site.size() + 1) + " could not be loaded: 404";
       }},
      {"an issue's file cut short", [&] {
         const std::string archive = PublishedIssueFile(site, "ZARPH.TDF");
         const auto size = std::filesystem::file_size(archive);
         std::filesystem::resize_file(archive, 1000);
         return archive.substr(site.size() + 1) + " is damaged: 1,000 bytes arrived, not the " +
                ThousandsOf(size) + " published";
       }},
      {"the program missing", [&] {
         const std::string program = ContentNamed(site, "zarph.wasm");
         std::filesystem::remove(program);
         return program.substr(site.size() + 1) + " could not be loaded: 404";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::string error;
    ASSERT_TRUE(published_.Publish(error)) << error;
    const std::string said = c.Break();
    const std::string document = PageDocument("j +5000 ");
    EXPECT_NE(document.find(said), std::string::npos) << said << "\n" << document.substr(0, 3000);
  }
}

TEST_P(BrowserPageTest, OpenedAsAFileThePageSaysToServeIt) {
  const std::string document = DocumentAt("file://" + published_.Site() + "/index.html");
  EXPECT_NE(document.find("The reader cannot start from a file"), std::string::npos) << document.substr(0, 2000);
  EXPECT_NE(document.find("python3 -m http.server"), std::string::npos);
}

}  // namespace
