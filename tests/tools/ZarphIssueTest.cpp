// zarph-issue as a user runs it: on the built sample issue, on damaged copies of it, and
// extract followed by build; and the reader's tour of the built issue.
#include <gtest/gtest.h>

#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "issuelib/PngFiles.h"
#include "shell/IssueTitles.h"
#include "viewers/Records.h"
#include "support/IssueTool.h"
#include "support/RunZarph.h"
#include "support/ScratchFolder.h"
#include "support/MenuTour.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

class ScratchCopy : public ScratchFolder {
 public:
  ScratchCopy() : ScratchFolder("issue-test") { fs::copy(ZARPH_SAMPLE_ISSUE, Issue()); }
  std::string Issue() const { return Path("issue"); }
  // Overwrites `bytes` at `offset` of one of the issue's files, or cuts it to `offset`.
  void Patch(const std::string& file, size_t offset, const std::string& bytes) const {
    std::fstream f(Issue() + "/" + file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(long(offset));
    f.write(bytes.data(), long(bytes.size()));
  }
  void Cut(const std::string& file, size_t size) const { fs::resize_file(Issue() + "/" + file, size); }
  // Sets a content record's title or author field (`offset`) to `text`, the rest of it zero.
  void SetField(const std::string& file, size_t record, int offset, const std::string& text) const {
    std::string field(size_t(TitleCapacity) + 1, '\0');
    field[0] = char(text.size());
    field.replace(1, text.size(), text);
    Patch(file, record * ContentRecordSize + size_t(offset), field);
  }
  // Gives the titles file's title of a record another text.
  void Retitle(const std::string& file, int record, const std::string& title) const {
    IssueTitleList titles;
    const std::string path = Issue() + "/ZARPH.TTL";
    ASSERT_TRUE(ParseIssueTitles(ReadWholeFile(path), titles));
    titles[size_t(TitleIndex(file, record))] = title;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << FormatIssueTitles(titles);
  }
};

}  // namespace

// The damage tests rest on this: were the sample faulty from the start, check would exit with 1 on
// their copies whatever the damage.
TEST(ZarphIssue, TheBuiltSampleIssueHasNoFaults) {
  const ToolRun run = Tool({"check", ZARPH_SAMPLE_ISSUE});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_NE(run.Output.find("no faults"), std::string::npos);
}

TEST(ZarphIssue, CheckNamesEachFaultOfADamagedCopy) {
  constexpr size_t Record = 24356;
  struct Damage {
    const char* What;
    std::function<void(const ScratchCopy&)> Do;
    const char* Fault;
  };
  // Numbers are stored low byte first, so 2d 01 is 012Dh = 301. Palette entries take three bytes,
  // so offset 31 = 3 * 10 + 1 is the G of entry 10, and 40h is 64. The 768-byte palette ends the
  // PCX file with its 0Ch marker just before it, 769 bytes from the end. The cut at 13 records and
  // 5 bytes leaves the 5 that the message counts.
  const Damage damages[] = {
      {"a cut-off record", [](const ScratchCopy& c) { c.Cut("ZARPH.TDF", 13 * Record + 5); }, "ZARPH.TDF: 5 bytes after the last whole record"},
      {"too few records", [](const ScratchCopy& c) { c.Cut("ZARPH.ADF", 9 * Record); }, "ZARPH.ADF: 9 records"},
      {"a line count past 300", [](const ScratchCopy& c) { c.Patch("ZARPH.TDF", 4 * Record + 24352, "\x2d\x01"); }, "ZARPH.TDF record 4: LineCount 301"},
      {"a title too long", [](const ScratchCopy& c) { c.Patch("ZARPH.ADF", 2 * Record, "\x1a"); }, "ZARPH.ADF record 2: Title length 26"},
      {"a line too long", [](const ScratchCopy& c) { c.Patch("ZARPH.TDF", 1 * Record + 52, "\x51"); }, "ZARPH.TDF record 1: line 1 length 81"},
      {"a palette value above 63", [](const ScratchCopy& c) { c.Patch("ZARPH.002", 31, "\x40"); }, "ZARPH.002 entry 10: G value 64"},
      {"a short palette", [](const ScratchCopy& c) { c.Cut("ZARPH.002", 700); }, "ZARPH.002: 700 bytes"},
      {"an old PCX version", [](const ScratchCopy& c) { c.Patch("ZARPH.001", 1, "\x03"); }, "ZARPH.001: PCX version 3"},
      {"no palette marker", [](const ScratchCopy& c) { c.Patch("ZARPH.001", fs::file_size(c.Issue() + "/ZARPH.001") - 769, "\x0d"); }, "0Ch marker"},
      {"five pictures", [](const ScratchCopy& c) { c.Cut("ZARPH.VDF", 5 * 64000); }, "ZARPH.VDF: 5 pictures"},
      {"a broken module", [](const ScratchCopy& c) { c.Cut("ZARPH.003", 100); }, "ZARPH.003: not a module"},
      {"a missing file", [](const ScratchCopy& c) { fs::remove(c.Issue() + "/ZARPH.001"); }, "ZARPH.001: missing"},
  };
  // A fresh copy for each damage, so every message searched for comes from that damage alone.
  for (const Damage& d : damages) {
    ScratchCopy copy;
    d.Do(copy);
    const ToolRun run = Tool({"check", copy.Issue()});
    EXPECT_EQ(run.ExitCode, 1) << d.What << ": " << run.Output;
    EXPECT_NE(run.Output.find(d.Fault), std::string::npos) << d.What << ": " << run.Output;
  }
}

// What extract writes must be enough for build, which is given no other folder to look in.
TEST(ZarphIssue, ExtractThenBuildGivesTheArchivesBackByteForByte) {
  ScratchCopy copy;
  const ToolRun extract = Tool({"extract", copy.Issue(), copy.Path("sources")});
  ASSERT_EQ(extract.ExitCode, 0) << extract.Output;
  for (const char* file : {"articles/tdf004.txt", "ansi/adf001.ans", "ansi/adf001.png", "pictures/vdf0.png", "intro.png", "music.wav"}) {
    EXPECT_TRUE(fs::is_regular_file(copy.Path("sources/") + file)) << file;
  }
  const ToolRun build = Tool({"build", copy.Path("sources"), copy.Path("rebuilt")});
  ASSERT_EQ(build.ExitCode, 0) << build.Output;
  // Only these four are compared byte for byte; nothing is claimed here about ZARPH.001 and
  // ZARPH.003. EXPECT_TRUE on the comparison keeps a mismatch from printing whole binary archives,
  // as EXPECT_EQ would.
  for (const char* file : {"ZARPH.TDF", "ZARPH.ADF", "ZARPH.VDF", "ZARPH.002"}) {
    EXPECT_TRUE(ReadWholeFile(copy.Issue() + "/" + file) == ReadWholeFile(copy.Path("rebuilt/") + file)) << file;
  }
}

TEST(ZarphIssue, ExtractSaysWhichFolderItCannotMake) {
  // A file where the output folder, or one of the folders extract makes inside it, would go.
  for (const char* inTheWay : {"", "/articles", "/ansi", "/pictures"}) {
    ScratchCopy copy;
    const std::string out = copy.Path("out");
    // With an empty name the file must take the place of out itself, so out is not made; for the
    // others it has to exist, or the file inside it could not be created.
    if (*inTheWay != '\0') fs::create_directory(out);
    std::ofstream(out + inTheWay) << "a file\n";
    const ToolRun run = Tool({"extract", copy.Issue(), out});
    EXPECT_EQ(run.ExitCode, 1) << inTheWay << ": " << run.Output;
    // The colon after the path keeps the message about out from being matched by one about a
    // folder inside it.
    EXPECT_NE(run.Output.find("cannot make the output folder " + out + inTheWay + ":"), std::string::npos)
        << inTheWay << ": " << run.Output;
  }
}

TEST(ZarphIssue, BuildReportsWhatIsWrongWithTheSources) {
  ScratchCopy copy;
  fs::create_directories(copy.Path("src/articles"));
  // Two text records and nothing else: both name a source that exists, yet no line names a
  // palette, which the message must say.
  std::ofstream(copy.Path("src/catalogue.txt")) << "ZARPH.TDF 0 | A | B | articles/a.txt\nZARPH.TDF 2 | A | B | articles/a.txt\n";
  std::ofstream(copy.Path("src/articles/a.txt")) << "hello\n";
  ToolRun run = Tool({"build", copy.Path("src"), copy.Path("out")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Output.find("the catalogue lists no ZARPH.002"), std::string::npos) << run.Output;
  // A wrong command line exits with 2, apart from the 1 of a command that ran and failed.
  EXPECT_EQ(Tool({"frobnicate"}).ExitCode, 2);
  EXPECT_EQ(Tool({"check"}).ExitCode, 2);
}

TEST(ZarphIssue, TheReaderToursTheWholeBuiltIssue) {
  // In a key script +5000 waits 5000 ms. This script ends by quitting, so the reader exits with 0;
  // one that stops without quitting ends with 125, as the tests below expect.
  const std::string keys = TourKeys({.Start = "i +5000 ",
                                     .AtInfo = "<End> <Esc> ",
                                     .AtArticle = "<PgDn> <End> <Esc> ",
                                     .AtScreen = "+8000 x ",
                                     .AtPicture = "+1000 x ",
                                     .Finish = std::string(ConfigAndQuit) + "+6000"});
  ScratchIssue scratch;
  for (const auto& file : fs::directory_iterator(ZARPH_SAMPLE_ISSUE)) scratch.CopyFrom(file.path().string(), file.path().filename().string());
  const ZarphRun run = scratch.Run({"--keys", keys});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.Trace.find(" error "), std::string::npos);
  EXPECT_TRUE(run.TraceHas("music start device=8 rate=10000 options=0,4 file=ZARPH.003 status=0"));
  EXPECT_NE(run.TextRows()[16].find("Zarph Magazine Issue #2"), std::string::npos) << "the exit logo";
}

namespace {

// The sample issue's catalogue with four menu titles changed, one of them longer than a menu
// item holds, built by zarph-issue into `built`.
ToolRun BuildRetitledSample(const ScratchCopy& copy, const std::string& built) {
  fs::create_directories(copy.Path("retitled"));
  std::string catalogue = ReadWholeFile(std::string(ZARPH_SOURCE_DIR) + "/issue/catalogue.txt");
  // Each title is matched with its bars, so it is the whole field and not a part of another text.
  // All four must occur in the catalogue: for a missing one find gives npos and replace throws.
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"| Zarph Member List |", "| The Crew |"},
                                 {"| Making An Issue |", "| Make Your Own Issue Now! |"},
                                 {"| Colour Test Card |", "| Test Card |"},
                                 {"| Campfire At Midnight |", "| Embers |"}}) {
    catalogue.replace(catalogue.find(from), from.size(), to);
  }
  // Only the catalogue goes into retitled; the files it names are found through the two --sources
  // folders.
  std::ofstream(copy.Path("retitled/catalogue.txt"), std::ios::binary) << catalogue;
  return Tool({"build", copy.Path("retitled"), built, "--sources", std::string(ZARPH_SOURCE_DIR) + "/issue",
               "--sources", ZARPH_GENERATED_SOURCES});
}

}  // namespace

TEST(ZarphIssue, TheMenusShowTheTitlesTheIssueWasBuiltWith) {
  ScratchCopy copy;
  const ToolRun build = BuildRetitledSample(copy, copy.Path("built"));
  ASSERT_EQ(build.ExitCode, 0) << build.Output;
  // "Make Your Own Issue Now!" has 24 characters: too long for a menu item, yet within the 25 of a
  // record's title, so the build warns and succeeds, and check below finds no fault.
  EXPECT_NE(build.Output.find("warning: catalogue line 8 (ZARPH.TDF 5): the title \"Make Your Own Issue Now!\" is "
                              "longer than the 21 characters a menu item holds"),
            std::string::npos)
      << build.Output;
  EXPECT_EQ(Tool({"check", copy.Path("built")}).ExitCode, 0);

  ScratchIssue scratch;
  for (const auto& file : fs::directory_iterator(copy.Path("built"))) {
    scratch.CopyFrom(file.path().string(), file.path().filename().string());
  }
  const ZarphRun run =
      scratch.Run({"--keys", "i +5000 dump:info <Right> dump:articles <Right> dump:ansi <Right> dump:vga <Right>"});
  ASSERT_EQ(run.ExitCode, 125) << run.Stderr;
  EXPECT_TRUE(run.TraceHas("open ZARPH.TTL"));
  // Item i of a menu stands on row 6 + i, after the box's left edge and a blank.
  auto row = [&](const std::string& dump, int item) { return run.DumpRows(dump)[size_t(6 + item - 1)]; };
  // The box's edge in the match ties the text to the start of the item. A blank after a title, as
  // in "The Crew ", shows that it ends there and nothing of the old one follows.
  auto shows = [](const std::string& row, const std::string& text) { return row.find("\u2502 " + text) != std::string::npos; };
  EXPECT_TRUE(shows(row("info", 2), "The Crew ")) << row("info", 2);
  EXPECT_TRUE(shows(row("info", 1), "Welcome To Zarph ")) << "the unchanged titles as the catalogue has them";
  EXPECT_TRUE(shows(row("articles", 2), "Make Your Own Issue N \u2502")) << "cut to what an item holds: "
                                                                       << row("articles", 2);
  EXPECT_TRUE(shows(row("ansi", 4), "Test Card ")) << row("ansi", 4);
  EXPECT_TRUE(shows(row("vga", 5), "Embers ")) << row("vga", 5);
  EXPECT_FALSE(shows(row("vga", 5), "Campfire")) << row("vga", 5);
}

TEST(ZarphIssue, ExtractThenBuildGivesTheTitlesFileBackByteForByte) {
  ScratchCopy copy;
  // Starts from the retitled issue, so that a title brought in from anywhere but the issue itself
  // would show as a difference.
  ASSERT_EQ(BuildRetitledSample(copy, copy.Path("built")).ExitCode, 0);
  const ToolRun extract = Tool({"extract", copy.Path("built"), copy.Path("sources")});
  ASSERT_EQ(extract.ExitCode, 0) << extract.Output;
  const ToolRun build = Tool({"build", copy.Path("sources"), copy.Path("rebuilt")});
  ASSERT_EQ(build.ExitCode, 0) << build.Output;
  for (const char* file : {"ZARPH.TTL", "ZARPH.TDF", "ZARPH.ADF", "ZARPH.VDF"}) {
    const std::string original = ReadWholeFile(copy.Path("built/") + file);
    // Two empty strings would also be equal, so an archive without content on both sides has to be
    // ruled out first.
    EXPECT_FALSE(original.empty()) << file;
    EXPECT_TRUE(original == ReadWholeFile(copy.Path("rebuilt/") + file)) << file;
  }
  EXPECT_NE(ReadWholeFile(copy.Path("sources/catalogue.txt")).find("ZARPH.VDF 4 | Embers |"), std::string::npos)
      << "the pictures' titles come from the titles file";
}

// Titles and authors that their glyphs cannot say in the catalogue, as another tool may have
// written them: a field separator, a NUL, blanks at either end, a carriage return, and a
// backslash that reads as the catalogue's escape; extract says them so that build gives the
// records and titles back byte for byte.
TEST(ZarphIssue, ExtractThenBuildKeepsEveryTitleTheRecordsHold) {
  ScratchCopy copy;
  // Record 0 of each archive is in no menu, so its title may hold control characters.
  copy.SetField("ZARPH.TDF", 0, TitleOffset, std::string("\0Nul\r|pipe ", 11));
  copy.SetField("ZARPH.TDF", 0, AuthorOffset, "  two spaces ");
  copy.SetField("ZARPH.ADF", 0, AuthorOffset, "\\x41 is no A");
  copy.SetField("ZARPH.TDF", 5, TitleOffset, " Pipe | Spaces ");
  copy.Retitle("ZARPH.TDF", 5, " Pipe | Spaces ");
  copy.Retitle("ZARPH.VDF", 2, "|Embers  ");
  ASSERT_EQ(Tool({"check", copy.Issue()}).ExitCode, 0);
  const ToolRun extract = Tool({"extract", copy.Issue(), copy.Path("sources")});
  ASSERT_EQ(extract.ExitCode, 0) << extract.Output;
  EXPECT_EQ(extract.Output.find("warning"), std::string::npos) << extract.Output;
  const ToolRun build = Tool({"build", copy.Path("sources"), copy.Path("rebuilt")});
  ASSERT_EQ(build.ExitCode, 0) << build.Output;
  for (const char* file : {"ZARPH.TTL", "ZARPH.TDF", "ZARPH.ADF", "ZARPH.VDF"}) {
    EXPECT_TRUE(ReadWholeFile(copy.Issue() + "/" + file) == ReadWholeFile(copy.Path("rebuilt/") + file)) << file;
  }
}

// A menu's title that holds a control character the titles file cannot hold: the catalogue
// says it, and extract warns that build will refuse it.
TEST(ZarphIssue, ExtractWarnsOfAMenusTitleThatBuildCannotTake) {
  ScratchCopy copy;
  copy.SetField("ZARPH.TDF", 6, TitleOffset, "Bell\a");
  copy.SetField("ZARPH.ADF", 2, TitleOffset, "Line\rEnd");
  const ToolRun extract = Tool({"extract", copy.Issue(), copy.Path("sources")});
  ASSERT_EQ(extract.ExitCode, 0) << extract.Output;
  for (const std::string& expected :
       {std::string("warning: ZARPH.TDF record 6: the title \"Bell\u2022\" holds 07h, a control character, which a "
                    "menu's title in the titles file cannot hold: build refuses it"),
        std::string("warning: ZARPH.ADF record 2: the title \"Line\u266AEnd\" holds 0Dh")}) {
    EXPECT_NE(extract.Output.find(expected), std::string::npos) << expected << "\n" << extract.Output;
  }
  const ToolRun build = Tool({"build", copy.Path("sources"), copy.Path("rebuilt")});
  EXPECT_EQ(build.ExitCode, 1) << build.Output;
  EXPECT_NE(build.Output.find("(ZARPH.TDF 6): the title \"Bell\u2022\" holds \u2022 (07h), a control character"),
            std::string::npos)
      << build.Output;
}

TEST(ZarphIssue, CheckNamesWhatIsWrongWithTheTitlesFile) {
  {
    ScratchCopy copy;
    fs::remove(copy.Issue() + "/ZARPH.TTL");
    EXPECT_EQ(Tool({"check", copy.Issue()}).ExitCode, 0) << "an issue without titles is still an issue";
  }
  const struct {
    const char* What;
    std::function<void(const ScratchCopy&)> Do;
    const char* Fault;
  } damages[] = {
      {"a cut line", [](const ScratchCopy& c) { c.Cut("ZARPH.TTL", 30); }, "ZARPH.TTL: the last line has no line end"},
      {"a title unlike its record's", [](const ScratchCopy& c) { c.Patch("ZARPH.TTL", 28, "w"); },
       "ZARPH.TTL: ZARPH.TDF record 1 is titled \"welcome To Zarph\", the record itself \"Welcome To Zarph\""},
      {"a bell in a title", [](const ScratchCopy& c) { c.Patch("ZARPH.TTL", 28, "\a"); },
       "ZARPH.TTL: line 2: the title holds 07h, a control character, at character 1; the menus show the titles built "
       "into the reader"},
  };
  for (const auto& d : damages) {
    ScratchCopy copy;
    d.Do(copy);
    const ToolRun run = Tool({"check", copy.Issue()});
    EXPECT_EQ(run.ExitCode, 1) << d.What << ": " << run.Output;
    EXPECT_NE(run.Output.find(d.Fault), std::string::npos) << d.What << ": " << run.Output;
  }
}

// A menu's title goes into the titles file, which holds no control character: a catalogue
// title whose UTF-8 says one (a bullet is the bell of code page 437) is refused, naming its line.
TEST(ZarphIssue, BuildRefusesAMenusTitleWithAControlCharacter) {
  const struct {
    const char* Glyph;
    const char* Code;
  } glyphs[] = {{"\u2022", "07h"}, {"\u266A", "0Dh"}, {"\u263A", "01h"}, {"\u25D9", "0Ah"}};
  for (const auto& g : glyphs) {
    ScratchCopy copy;
    ASSERT_EQ(Tool({"extract", copy.Issue(), copy.Path("src")}).ExitCode, 0);
    const std::string catalogue = copy.Path("src/catalogue.txt"), title = "| How This Reader Works |";
    std::string text = ReadWholeFile(catalogue);
    text.replace(text.find(title), title.size(), std::string("| How This ") + g.Glyph + " Works |");
    std::ofstream(catalogue, std::ios::trunc) << text;
    const ToolRun run = Tool({"build", copy.Path("src"), copy.Path("out")});
    EXPECT_EQ(run.ExitCode, 1) << g.Code << ": " << run.Output;
    EXPECT_NE(run.Output.find(std::string("catalogue line 7 (ZARPH.TDF 4): the title \"How This ") + g.Glyph +
                              " Works\" holds " + g.Glyph + " (" + g.Code + "), a control character, at character 10"),
              std::string::npos)
        << g.Code << ": " << run.Output;
    EXPECT_FALSE(fs::exists(copy.Path("out"))) << g.Code;
  }
}

// An extracted picture is the frame the reader shows for it once faded in: the same pixels
// in the same colours, its palette widened to eight bits as the reader's display widens it.
TEST(ZarphIssue, ExtractedPicturesAreTheFramesTheReaderShows) {
  ScratchCopy copy;
  const ToolRun extract = Tool({"extract", copy.Issue(), copy.Path("sources")});
  ASSERT_EQ(extract.ExitCode, 0) << extract.Output;
  // The VGA menu is the fourth; its first item shows record 0, and 2 s is past the fade.
  const std::string shown = copy.Path("shown.png");
  int status = 0;
  ProcessOutput({ZARPH_BINARY, "--headless", "--data", copy.Issue(), "--png", shown, "--keys",
                 "j +5000 <Right> <Right> <Right> <Enter> +2000"},
                status, true);
  ASSERT_EQ(status, 125);
  PngPicture reader, extracted;
  std::string error;
  ASSERT_TRUE(ReadPng(shown, reader, error)) << error;
  ASSERT_TRUE(ReadPng(copy.Path("sources/pictures/vdf0.png"), extracted, error)) << error;
  // Sizes are checked first and fatally, because the loop uses the reader's pixel count to index
  // both pictures.
  ASSERT_EQ(reader.Width, extracted.Width);
  ASSERT_EQ(reader.Height, extracted.Height);
  // Differences are counted rather than reported one by one, so a wrong palette gives one failure
  // and not thousands.
  size_t differing = 0;
  for (size_t i = 0; i < reader.Rgb.size(); ++i) differing += reader.Rgb[i] != extracted.Rgb[i];
  EXPECT_EQ(differing, 0u) << "of " << reader.Rgb.size() << " pixels";
}

namespace {

// The sample issue extracted into `sources`, and a catalogue for it with the lines for which
// `drop` is true left out and `from` replaced by `to`.
void WriteCatalogue(const std::string& sources, const std::string& extracted,
                    const std::function<bool(const std::string&)>& drop, const std::string& from = "",
                    const std::string& to = "") {
  std::istringstream lines(extracted);
  std::ofstream out(sources + "/catalogue.txt", std::ios::binary);
  for (std::string line; std::getline(lines, line);) {
    if (drop(line)) continue;
    if (!from.empty() && line.find(from) != std::string::npos) line.replace(line.find(from), from.size(), to);
    out << line << "\n";
  }
}

// Whether a catalogue line is one of `file`'s records from `first` to `last`.
std::function<bool(const std::string&)> Records(const std::string& file, int first, int last) {
  return [=](const std::string& line) {
    for (int r = first; r <= last; ++r) {
      if (line.rfind(file + " " + std::to_string(r) + " |", 0) == 0) return true;
    }
    return false;
  };
}

}  // namespace

// The reader's menus always show the same 28 items, and picking one whose record is missing
// ends the reader with a runtime error: build names what is missing and writes nothing, and
// never gives the menus the titles built into the reader.
TEST(ZarphIssue, BuildRefusesACatalogueWithoutEveryRecordTheMenusShow) {
  ScratchCopy copy;
  ASSERT_EQ(Tool({"extract", copy.Issue(), copy.Path("src")}).ExitCode, 0);
  const std::string extracted = ReadWholeFile(copy.Path("src/catalogue.txt"));
  ASSERT_EQ(Tool({"build", copy.Path("src"), copy.Path("out")}).ExitCode, 0);
  const std::string articles = ReadWholeFile(copy.Path("out/ZARPH.TDF"));
  const struct {
    const char* What;
    std::function<bool(const std::string&)> Drop;
    const char* Missing;
  } cases[] = {
      {"six articles", Records("ZARPH.TDF", 6, 13), "ZARPH.TDF 6 to 13;"},
      {"the last screen", Records("ZARPH.ADF", 9, 9), "ZARPH.ADF 9;"},
      {"only the colophons and a picture",
       [](const std::string& line) {
         return Records("ZARPH.TDF", 1, 13)(line) || Records("ZARPH.ADF", 1, 9)(line) || Records("ZARPH.VDF", 1, 5)(line);
       },
       "ZARPH.TDF 1 to 13, ZARPH.ADF 1 to 9, ZARPH.VDF 1 to 5;"},
  };
  for (const auto& c : cases) {
    WriteCatalogue(copy.Path("src"), extracted, c.Drop);
    const ToolRun run = Tool({"build", copy.Path("src"), copy.Path("out")});
    EXPECT_EQ(run.ExitCode, 1) << c.What << ": " << run.Output;
    EXPECT_NE(run.Output.find("the menus show records that the catalogue does not list: " + std::string(c.Missing)),
              std::string::npos)
        << c.What << ": " << run.Output;
    EXPECT_EQ(run.Output.find("built"), std::string::npos) << c.What << ": " << run.Output;
    EXPECT_TRUE(ReadWholeFile(copy.Path("out/ZARPH.TDF")) == articles) << c.What << ": the earlier build is left as it was";
  }
}

// A ready intro or module goes into the issue as it is; one that check would fault keeps the
// issue out of OUTDIR, instead of a build that says it is done and fails.
TEST(ZarphIssue, BuildWritesNoIssueThatFailsItsCheck) {
  const struct {
    const char* What;
    const char* From;
    const char* To;
    std::string Bytes;
    const char* Fault;
  } cases[] = {
      {"a module the player refuses", "music.mod", "music.mod", std::string(100, 'm'), "ZARPH.003: not a module"},
      {"a PCX intro of version 3", "intro.png", "intro.pcx", "", "ZARPH.001: PCX version 3 is below 5"},
  };
  for (const auto& c : cases) {
    ScratchCopy copy;
    ASSERT_EQ(Tool({"extract", copy.Issue(), copy.Path("src")}).ExitCode, 0);
    WriteCatalogue(copy.Path("src"), ReadWholeFile(copy.Path("src/catalogue.txt")),
                   [](const std::string&) { return false; }, c.From, c.To);
    std::string bytes = c.Bytes;
    if (bytes.empty()) {
      bytes = ReadWholeFile(copy.Issue() + "/ZARPH.001");
      bytes[1] = 3;
    }
    std::ofstream(copy.Path("src/") + c.To, std::ios::binary) << bytes;
    const ToolRun run = Tool({"build", copy.Path("src"), copy.Path("out")});
    EXPECT_EQ(run.ExitCode, 1) << c.What << ": " << run.Output;
    EXPECT_NE(run.Output.find("would not pass check, so " + copy.Path("out") + " is left as it was: " + c.Fault),
              std::string::npos)
        << c.What << ": " << run.Output;
    EXPECT_EQ(run.Output.find("built"), std::string::npos) << c.What << ": " << run.Output;
    EXPECT_FALSE(fs::exists(copy.Path("out"))) << c.What;
  }
}
