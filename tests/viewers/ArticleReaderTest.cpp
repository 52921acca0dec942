/*
 * Opens articles from a one-record archive, scrolls them with scripted keys and checks the text
 * window, the progress bar and what the reader leaves behind. Read does the whole round from
 * storing the article to the closing Escape, after which the tests look at the screen as it was
 * left. Tests of failures, memory and file handles call Begin and ShowArticle themselves, because
 * they need the trace or the heap figure taken between the two. The percentage behind the bar is
 * also tested by itself.
 */
#include "viewers/ArticleReader.h"

#include "screens/Settings.h"
#include "support/ViewerFixture.h"

namespace {

class ArticleReaderTest : public ViewerTest {
 protected:
  // Shows record 1, an article of `lines` lines, pressing `keys` and then Escape.
  void Read(const TestRecord& article, const std::string& keys) {
    // Settings must be chosen before this call. The Escape has to come last in the script, since
    // it is what ends the reader.
    Put(ArticleFileName, ContentArchive({article}));
    const SettingsRecord chosen = Settings;  // as set earlier in the run; the power-on resets them
    Begin(keys + " <Esc>");
    Settings = chosen;
    ShowArticle(1);
  }
  // What the window's first row shows, and how many bar cells are filled.
  std::string FirstRow() { return Trimmed(RowText(6, 4, 76)); }
  // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole string is
  // erased.
  static std::string Trimmed(std::string s) { return s.erase(s.find_last_not_of(' ') + 1); }
  int BarCells() {
    int filled = 0;
    // The bar is ten cells in columns 52 to 61 of row 4, one for each full ten percent: 36 % fills
    // 3 and 95 % fills 9.
    for (int c = 52; c <= 61; ++c) filled += CharAt(c, 4) == 0xB2;
    return filled;
  }
};

}  // namespace

TEST_F(ArticleReaderTest, ScrollKeysStopAtTheArticlesEnds) {
  struct Case {
    int Lines;
    const char* Keys;
    int TopLine;
    int Cells;
  };
  const Case cases[] = {
      {100, "", 1, 1},                                  // opens at 18 %
      {100, "<End>", 83, 10},                           // the last 18 lines, 100 %
      {100, "<PgDn>", 19, 3},                           // 36 %
      {100, "<PgDn> <PgDn> <PgDn> <PgDn> <PgDn>", 83, 10},
      {100, "<End> <PgUp>", 65, 8},
      {100, "<End> <Home>", 1, 1},
      {100, "<PgUp> <Up>", 1, 1},
      {100, "<Down> <Down> <Up>", 2, 1},
      {19, "", 1, 9},  // 94.7 % rounds to 95
      {19, "<Down>", 2, 10},
      {19, "<PgDn>", 2, 10},
      {19, "<End>", 2, 10},
      {18, "<Down> <PgDn> <End>", 1, 10},
      {10, "<End>", 1, 10},
      {240, "", 1, 0},  // 7.5 % goes up to 8: no cell
      {48, "", 1, 3},   // 37.5 % goes up to 38
      {300, "<End>", 283, 10},
      {100, "x <F1> <Tab>", 1, 1},  // other keys redraw the same view
  };
  for (const Case& c : cases) {
    Read(NumberedArticle(c.Lines), c.Keys);
    EXPECT_EQ(FirstRow(), "Line " + std::to_string(c.TopLine)) << c.Lines << " lines, " << c.Keys;
    EXPECT_EQ(BarCells(), c.Cells) << c.Lines << " lines, " << c.Keys;
    EXPECT_EQ(TopLine, c.TopLine);
  }
}

TEST_F(ArticleReaderTest, TheWholeArticleOfThreeHundredLinesIsShown) {
  Read(NumberedArticle(300), "<End>");
  EXPECT_EQ(Trimmed(RowText(23, 4, 76)), "Line 300") << "the last line in the window's 18th row";
  // Row 24 belongs to the window but takes no text, so drawing the last line does not scroll the
  // view.
  EXPECT_EQ(Trimmed(RowText(24, 4, 76)), "");
}

TEST_F(ArticleReaderTest, ShortArticlesLeaveTheRestOfTheWindowBlank) {
  Read(NumberedArticle(5), "<PgDn>");
  EXPECT_EQ(Trimmed(RowText(10, 4, 76)), "Line 5");
  EXPECT_EQ(Trimmed(RowText(11, 4, 76)), "");
}

TEST_F(ArticleReaderTest, HeaderAndColoursAndTheStateItLeaves) {
  TestRecord article = NumberedArticle(30);
  article.Title = "The Title Of It";
  article.Author = "Somebody";
  Settings.ArticleTextColor = 14;
  Read(article, "");
  // Read carries the chosen settings across the restart, so colour 14 would otherwise stay for
  // later tests.
  Settings = SettingsRecord{};
  EXPECT_EQ(Trimmed(RowText(2, 20, 60)), "The Title Of It");
  EXPECT_EQ(Trimmed(RowText(4, 21, 45)), "Somebody");
  EXPECT_EQ(AttributeAt(20, 2), 0x0F);
  EXPECT_EQ(AttributeAt(4, 6), 0x0E) << "the text in the article colour";
  EXPECT_EQ(AttributeAt(52, 4), 0x19);
  EXPECT_EQ(RowText(4, 13, 19), "Author:") << "the backdrop stays around the header";
  EXPECT_EQ(Machine().CursorShape, 0x0607) << "the cursor has its shape back";
  EXPECT_EQ(TextAttribute, 0x07);
  // These edges count from 0: columns 4 to 76 and rows 6 to 24 on the screen, one row more than
  // the 18 of text.
  EXPECT_EQ(Machine().WindowLeft, 3);
  EXPECT_EQ(Machine().WindowTop, 5);
  EXPECT_EQ(Machine().WindowRight, 75);
  EXPECT_EQ(Machine().WindowBottom, 23);
}

TEST_F(ArticleReaderTest, FieldsOutsideTheFormatAreTakenWithinBounds) {
  struct Case {
    const char* What;
    TestRecord Article;
    const char* FirstRow;
    int Cells;
  };
  // Takes the record by value, so each case changes a copy of its own.
  auto with = [](TestRecord r, auto change) {
    change(r);
    return r;
  };
  const Case cases[] = {
      {"no lines", with(NumberedArticle(3), [](TestRecord& r) { r.LineCount = 0; }), "", 0},
      {"negative count", with(NumberedArticle(3), [](TestRecord& r) { r.LineCount = -32768; }), "", 0},
      {"count past 300", with(NumberedArticle(300), [](TestRecord& r) { r.LineCount = 32767; }), "Line 1", 0},
      {"title and author length bytes of 255",
       with(NumberedArticle(20), [](TestRecord& r) { r.TitleLength = r.AuthorLength = 255; }), "Line 1", 9},
      // Lines cut to 80 characters take two rows each and scroll the window while drawn.
      {"line length bytes of 255", with(NumberedArticle(20), [](TestRecord& r) { r.LineLength = 255; }), nullptr, 9},
  };
  for (const Case& c : cases) {
    // Going to the end and back uses the line count for both limits. 18 of 300 lines are 6 %, so
    // no cell is filled; 18 of 20 are 90 %, so 9 are.
    Read(c.Article, "<End> <Home>");
    // A null first row means that the scrolled text is not compared; the bar and header still are.
    if (c.FirstRow) {
      EXPECT_EQ(Trimmed(RowText(6, 4, 76)).substr(0, 6), c.FirstRow) << c.What;
    }
    EXPECT_EQ(BarCells(), c.Cells) << c.What;
    // The title starts in column 20, so 25 characters end in column 44; the author starts one
    // column further on.
    EXPECT_EQ(CharAt(45, 2), ' ') << c.What << ": the title stops at 25 characters";
    EXPECT_EQ(CharAt(46, 4), ' ') << c.What << ": so does the author";
  }
}

TEST_F(ArticleReaderTest, PercentageRoundsAnExactHalfUp) {
  struct Case {
    int NextLine, LineCount, Percentage;
  };
  // NextLine is one past the last line shown, so 19 of 100 gives 18. Rounding halves to even would
  // also turn 7.5 into 8 and 37.5 into 38; 12.5 becoming 13, from 2 of 8, is what rules it out. A
  // count of 0 gives 0 without a division.
  for (Case c : {Case{19, 100, 18}, {19, 19, 95}, {19, 240, 8}, {19, 48, 38}, {101, 100, 100}, {301, 300, 100},
                 {1, 0, 0}, {2, 8, 13}}) {
    EXPECT_EQ(ArticlePercentage(c.NextLine, c.LineCount), c.Percentage) << c.NextLine << "/" << c.LineCount;
  }
}

TEST_F(ArticleReaderTest, FailedReadsEndTheProgramAfterTheLoadingMessage) {
  Put(ArticleFileName, ContentArchive({NumberedArticle(5)}));
  Begin("");
  BeginTrace();
  EXPECT_EQ(ExitCodeOf([] { ShowArticle(2); }), 100) << "record 2 lies past the end";
  EXPECT_EQ(RowText(20, 1, 15), ".\xFA\xFE Loading \xFE\xFA.");
  EXPECT_EQ(RowText(21, 1, 36), "Runtime error 100 at read ZARPH.TDF.");
  const auto events = Events(EndTrace());
  EXPECT_NE(std::find(events.begin(), events.end(), "close ZARPH.TDF"), events.end()) << "closed on the way out";

  std::filesystem::remove(dir_ + "/ZARPH.TDF");
  Begin("");
  EXPECT_EQ(ExitCodeOf([] { ShowArticle(1); }), 2);
  // The error stands on row 20, where the loading message stood before: a failed open comes ahead
  // of that message.
  EXPECT_EQ(RowText(20, 1, 34), "Runtime error 2 at open ZARPH.TDF.");
}

TEST_F(ArticleReaderTest, TheFileAndTheLinesAreGivenBack) {
  Put(ArticleFileName, ContentArchive({NumberedArticle(40)}));
  Begin("<Down> <Esc>");
  // Taken after Begin, so that the figure covers ShowArticle alone.
  const uint32_t freeBefore = HeapFreeBytes();
  BeginTrace();
  ShowArticle(1);
  const auto events = Events(EndTrace());
  auto count = [&](const std::string& e) { return std::count(events.begin(), events.end(), e); };
  EXPECT_EQ(count("open ZARPH.TDF"), 1);
  EXPECT_EQ(count("close ZARPH.TDF"), 1);
  // 24,300 bytes are 300 lines of 81, so the block has its full size even for 40 lines.
  EXPECT_EQ(count("alloc 24300"), 1);
  EXPECT_EQ(count("free 24300"), 1);
  EXPECT_EQ(HeapFreeBytes(), freeBefore);
}
