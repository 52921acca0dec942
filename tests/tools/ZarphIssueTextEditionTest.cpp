// The text edition that zarph-issue web writes beside the reader's page: the sample issue's
// contents, articles and links into the reader, the menus' titles as the reader builds them,
// and an issue whose texts are hostile, which must come out as text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>

#include "issuelib/Catalogue.h"
#include "issuelib/HtmlText.h"
#include "issuelib/ShownText.h"
#include "issuelib/TitlesFile.h"
#include "shell/IssueTitles.h"
#include "shell/MenuBar.h"
#include "support/IssueScratch.h"
#include "support/TestFiles.h"
#include "viewers/Records.h"

namespace fs = std::filesystem;

namespace {

class Scratch : public IssueScratch {
 public:
  Scratch() : IssueScratch("text-edition-test") {}
  // web of `issue` into "site"; the text edition it wrote, empty when web failed.
  std::string Publish(const std::string& issue, std::string* output = nullptr) const {
    const ToolRun run = Tool({"web", Path(issue), Path("site"), "--page", Page()});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    if (output != nullptr) *output = run.Output;
    return ReadWholeFile(Path("site/text.html"));
  }
};

// The faults Python's HTML parser finds (tests/tools/check-html.py): elements out of order or
// unclosed, scripts, and controls or directional characters in the text; empty when none.
std::string HtmlFaults(const std::string& page) {
  int status = -1;
  const std::string faults =
      ProcessOutput({"python3", std::string(ZARPH_SOURCE_DIR) + "/tests/tools/check-html.py", page}, status, true);
  return status == 0 ? faults : "status " + std::to_string(status) + ": " + faults;
}

// From `start` up to the end of the section it opens; empty when there is no `start`.
std::string Section(const std::string& html, const std::string& start) {
  const size_t at = html.find(start);
  if (at == std::string::npos) return "";
  return html.substr(at, html.find("</section>", at) - at);
}

// Text as a browser shows it: tags out, the page's references read back, every run of white
// space one blank.
std::string ShownWords(std::string_view html) {
  std::string text;
  bool inTag = false;
  for (const char c : html) {
    if (c == '<' || c == '>') {
      inTag = c == '<';
      text += ' ';
    } else if (!inTag) {
      text += c;
    }
  }
  for (const auto& [reference, c] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
    for (size_t at = 0; (at = text.find(reference, at)) != std::string::npos; at += 1) text.replace(at, strlen(reference), c);
  }
  std::string words;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (!blank) words += c;
    if (blank && !words.empty() && words.back() != ' ') words += ' ';
  }
  if (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

constexpr const char* OpenLink = "Open in the reader</a></p>";

}  // namespace

// Every entry of the four content menus, in their order, as the titles file has it and cut as a
// menu item is: the articles' linked to their sections, the screens' and pictures' to the reader.
TEST(ZarphIssueTextEdition, TheContentsListEveryMenuEntryInOrderWithItsLink) {
  Scratch scratch;
  const std::string html = scratch.Publish("issue");
  EXPECT_EQ(HtmlFaults(scratch.Path("site/text.html")), "");
  EXPECT_NE(html.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(html.find("<title>Zarph Magazine Issue #2"), std::string::npos);
  IssueTitleList titles;
  ASSERT_TRUE(ParseIssueTitles(ReadWholeFile(scratch.Path("issue/ZARPH.TTL")), titles));
  size_t at = html.find("<nav"), title = 0;
  ASSERT_NE(at, std::string::npos);
  for (size_t m = 0; m < ContentMenuRecords.size(); ++m) {
    for (int item = 1; item <= ContentMenuRecords[m].Count; ++item, ++title) {
      const std::string number = std::to_string(m + 1) + (ContentMenuRecords[m].File == ArticleFileName ? "-" : ".") +
                                 std::to_string(item);
      const std::string link = ContentMenuRecords[m].File == ArticleFileName ? "#article-" + number : "index.html#open=" + number;
      const std::string shown = TitleAsUtf8(titles[title].View().substr(0, MenuItemCapacity));
      const std::string entry = "<li><a href=\"" + link + "\">" + HtmlText(shown) + "</a></li>";
      const size_t found = html.find(entry, at);
      EXPECT_NE(found, std::string::npos) << entry << " after the entry before it";
      if (found != std::string::npos) at = found;
    }
  }
  EXPECT_LT(at, html.find("</nav>"));
}

// Known entries against the menus' records: the link that opens each in the reader, and for an
// article its section, whose text is the whole of its source, word for word in order.
TEST(ZarphIssueTextEdition, KnownEntriesOpenTheirRecordsAndHoldTheirText) {
  Scratch scratch;
  const std::string html = scratch.Publish("issue");
  Catalogue catalogue;
  std::string error;
  ASSERT_TRUE(ReadCatalogue(std::string(ZARPH_SOURCE_DIR) + "/issue/catalogue.txt", Links::Follow, catalogue, error)) << error;
  const struct {
    const char* File;
    int Record;
    const char* Open;  // open=M.I
    const char* Section;  // the article's, or none
  } cases[] = {
      {"ZARPH.TDF", 1, "1.1", "article-1-1"},    {"ZARPH.TDF", 3, "1.3", "article-1-3"},
      {"ZARPH.TDF", 4, "2.1", "article-2-1"},    {"ZARPH.TDF", 10, "2.7", "article-2-7"},
      {"ZARPH.TDF", 13, "2.10", "article-2-10"}, {"ZARPH.ADF", 7, "3.7", nullptr},
      {"ZARPH.ADF", 9, "3.9", nullptr},          {"ZARPH.VDF", 0, "4.1", nullptr},
      {"ZARPH.VDF", 5, "4.6", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + std::to_string(c.Record));
    const CatalogueEntry* entry = catalogue.Find(c.File, c.Record);
    ASSERT_NE(entry, nullptr);
    const std::string title = HtmlText(TitleAsUtf8(entry->Title));
    const std::string open = "href=\"index.html#open=" + std::string(c.Open) + "\"";
    if (c.Section == nullptr) {
      EXPECT_NE(html.find("<li><a " + open + ">" + title + "</a></li>"), std::string::npos);
      continue;
    }
    const std::string section = Section(html, "<section id=\"" + std::string(c.Section) + "\"");
    ASSERT_FALSE(section.empty());
    EXPECT_NE(section.find("-title\">" + title + "</h3>"), std::string::npos) << section.substr(0, 300);
    EXPECT_NE(section.find("<p class=\"by\">" + HtmlText(TitleAsUtf8(entry->Author)) + "</p>"), std::string::npos);
    EXPECT_NE(section.find("<a " + open + " aria-describedby=\"" + c.Section + "-title\">" + OpenLink), std::string::npos);
    const size_t text = section.find(OpenLink);
    ASSERT_NE(text, std::string::npos);
    const std::string source = ReadWholeFile(std::string(ZARPH_SOURCE_DIR) + "/issue/" + entry->Source);
    ASSERT_FALSE(source.empty()) << entry->Source;
    EXPECT_EQ(ShownWords(section.substr(text + strlen(OpenLink))), ShownWords(HtmlText(source)));
  }
}

// The contents take the menus' titles as the reader builds them: from the titles file when it
// takes the file whole, else the titles it was built with; a title cut as a menu item is.
TEST(ZarphIssueTextEdition, TheMenusTitlesAreTheReaders) {
  const std::string renamed = "ZARPH.TDF 4 How This Reader Works";
  const struct {
    const char* What;
    std::string From, To;  // in the titles file; To empty: the file removed
    const char* Entry;     // what the contents show for TDF 4
  } cases[] = {
      {"a title renamed", renamed, "ZARPH.TDF 4 Renamed & <Reworked>", ">Renamed &amp; &lt;Reworked&gt;</a>"},
      {"a title longer than an item", renamed, "ZARPH.TDF 4 Twenty-five characters lo", ">Twenty-five character</a>"},
      {"a file the reader refuses", "ZARPH TITLES 1", "ZARPH TITLES 9", ">How This Reader Works</a>"},
      {"no file", "", "", ">How This Reader Works</a>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Scratch scratch;
    const std::string path = scratch.Path("issue/ZARPH.TTL");
    std::string titles = ReadWholeFile(path);
    if (!c.From.empty()) {
      ASSERT_NE(titles.find(c.From), std::string::npos);
      titles.replace(titles.find(c.From), c.From.size(), c.To);
      // The refused file is also renamed, so that the built-in title shows, not the file's.
      if (c.To == "ZARPH TITLES 9") titles.replace(titles.find(renamed), renamed.size(), "ZARPH.TDF 4 Not Shown");
      std::ofstream(path, std::ios::binary) << titles;
    } else {
      fs::remove(path);
    }
    const std::string html = scratch.Publish("issue");
    EXPECT_NE(html.find("<a href=\"#article-2-1\"" + std::string(c.Entry)), std::string::npos) << c.What;
    EXPECT_EQ(html.find("Not Shown"), std::string::npos);
  }
}

// A record that a menu shows and the archive lacks: the reader stops there, and the page and a
// warning say so.
TEST(ZarphIssueTextEdition, ARecordTheArchiveLacksIsSaidNotGuessed) {
  Scratch scratch;
  fs::resize_file(scratch.Path("issue/ZARPH.TDF"), 13 * ContentRecordSize + 100);
  std::string output;
  const std::string html = scratch.Publish("issue", &output);
  EXPECT_NE(output.find("warning: ZARPH.TDF has no record 13, which item 10 of the Articles menu opens"),
            std::string::npos)
      << output;
  const std::string section = Section(html, "<section id=\"article-2-10\"");
  EXPECT_NE(section.find("ZARPH.TDF has no record 13, which this entry opens: the reader stops here"), std::string::npos)
      << section;
  EXPECT_NE(Section(html, "<section id=\"article-2-9\"").find("Text Mode Explained"), std::string::npos);
  EXPECT_EQ(HtmlFaults(scratch.Path("site/text.html")), "");
}

// An issue built with markup in a menu's title and an article, and with controls, colour
// sequences and the bytes of a directional override put into a record afterwards, as no
// source can hold them: all of it comes out as text, and the page stays well-formed.
TEST(ZarphIssueTextEdition, AHostileIssueComesOutAsText) {
  Scratch scratch;
  const std::string sources = scratch.Sources();
  std::string catalogue = ReadWholeFile(sources + "/catalogue.txt");
  const std::string line = "ZARPH.TDF 4 | How This Reader Works |";
  ASSERT_NE(catalogue.find(line), std::string::npos);
  catalogue.replace(catalogue.find(line), line.size(), "ZARPH.TDF 4 | <script>&\"' |");
  std::ofstream(sources + "/catalogue.txt", std::ios::binary) << catalogue;
  std::ofstream(sources + "/articles/tdf004.txt", std::ios::app) << "</pre><script>alert(\"&'\")</script>\n";
  const ToolRun build = Tool({"build", sources, scratch.Path("hostile")});
  ASSERT_EQ(build.ExitCode, 0) << build.Output;

  // Record 4's title, and its first line, as no source gives them.
  std::fstream archive(scratch.Path("hostile/ZARPH.TDF"), std::ios::in | std::ios::out | std::ios::binary);
  const auto put = [&](int offset, const std::string& text) {
    archive.seekp(4 * std::streamoff(ContentRecordSize) + offset);
    archive.put(char(text.size())).write(text.data(), std::streamsize(text.size()));
  };
  put(TitleOffset, "\x1b[5m<b>\x07Title\x08\r\n");
  put(LinesOffset, "\x1b[1;31mRED\x1b[0m \xe2\x80\xae" "bidi \x07\x08\r\n<img src=x onerror=alert(1)>");
  archive.close();

  const std::string html = scratch.Publish("hostile");
  EXPECT_EQ(HtmlFaults(scratch.Path("site/text.html")), "");
  for (const char* never : {"<script", "<b>", "<img", "\x1b", "\x07", "\x08", "\r", "\xe2\x80\xae"}) {
    EXPECT_EQ(html.find(never), std::string::npos) << ShownText(never);
  }
  EXPECT_NE(html.find("<a href=\"#article-2-1\">&lt;script&gt;&amp;&quot;&#39;</a>"), std::string::npos);
  const std::string section = Section(html, "<section id=\"article-2-1\"");
  // The article on escape codes writes them out as text; this one's were sequences.
  for (const char* sequence : {"[1;31m", "[0m", "[5m"}) EXPECT_EQ(section.find(sequence), std::string::npos) << sequence;
  EXPECT_NE(section.find("-title\">&lt;b&gt;Title</h3>"), std::string::npos) << section.substr(0, 400);
  // The override's three bytes are three glyphs of code page 437, as the reader draws them.
  EXPECT_NE(section.find("RED \xce\x93\xc3\x87\xc2\xab" "bidi &lt;img src=x onerror=alert(1)&gt;"), std::string::npos)
      << section.substr(0, 800);
  EXPECT_NE(section.find("&lt;/pre&gt;&lt;script&gt;alert(&quot;&amp;&#39;&quot;)&lt;/script&gt;"), std::string::npos);
}
