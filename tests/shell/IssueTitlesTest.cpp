// The titles file: what the reader takes from it, what makes it fall back to its built-in
// titles, and the menus built from it.
#include <gtest/gtest.h>

#include "shell/IssueTitles.h"
#include "shell/MenuBar.h"
#include "shell/MenuItems.h"
#include "shell/Shell.h"
#include "support/ViewerFixture.h"

namespace {

// A whole file whose title n (counted from 0 over the four menus) is "Title n".
IssueTitleList NumberedTitles() {
  IssueTitleList titles;
  for (int i = 0; i < TitledRecords; ++i) titles[size_t(i)] = "Title " + std::to_string(i);
  return titles;
}

std::string WithLine(std::string file, const std::string& line, const std::string& replacement) {
  // When the line is absent, find gives npos and replace throws std::out_of_range, so an edit that
  // no longer matches the file's text fails the test instead of handing on an unchanged file. Only
  // the first match is replaced.
  const size_t at = file.find(line);
  return file.replace(at, line.size(), replacement);
}

}  // namespace

TEST(IssueTitles, WhatIsWrittenIsReadBack) {
  IssueTitleList titles = NumberedTitles();
  titles[0] = "";                           // an empty title
  titles[5] = "Exactly Twenty-Five Chars";  // the longest a record's title field holds
  titles[7] = "\xFA\x7F code page 437 \xDB";  // graphic characters all, 7Fh among them
  const std::string file = FormatIssueTitles(titles);
  // With title 0 empty, its line ends right after the record number, with no blank before the line
  // end. The 34 characters are 16 of the header line, 13 of the first record's line and the five
  // letters that begin the next.
  EXPECT_EQ(file.substr(0, 34), "ZARPH TITLES 1\r\nZARPH.TDF 1\r\nZARPH");
  IssueTitleList read;
  std::string fault;
  ASSERT_TRUE(ParseIssueTitles(file, read, &fault)) << fault;
  for (int i = 0; i < TitledRecords; ++i) EXPECT_EQ(read[size_t(i)].View(), titles[size_t(i)].View()) << i;

  // LF alone ends a line as well, and the lines may come in any order.
  std::string unix;
  for (char c : file) if (c != '\r') unix += c;
  // The last record's line is taken out here and put back below as the third line of the file. The
  // match on "ZARPH.TDF 1\n" relies on title 0 being empty: with a title there, the record number
  // would not be followed by the line end.
  const std::string moved = WithLine(unix, "ZARPH.VDF 5 Title 27\n", "");
  ASSERT_TRUE(ParseIssueTitles(WithLine(moved, "ZARPH.TDF 1\n", "ZARPH.TDF 1\nZARPH.VDF 5 Title 27\n"), read, &fault))
      << fault;
  EXPECT_EQ(read[27].View(), "Title 27");
}

TEST(IssueTitles, ADamagedFileIsRefusedWholeAndSaysWhy) {
  const std::string good = FormatIssueTitles(NumberedTitles());
  const struct {
    const char* What;
    // A std::string because the case with a NUL needs an explicit length: a C string would end at
    // the NUL and lose the carriage return after it.
    std::string Bytes;
    const char* Fault;
  } damaged[] = {
      {"empty", "", "empty"},
      {"another version", WithLine(good, "ZARPH TITLES 1", "ZARPH TITLES 2"), "line 1: not \"ZARPH TITLES 1\""},
      {"a line missing", WithLine(good, "ZARPH.ADF 4 Title 16\r\n", ""), "no title for ZARPH.ADF record 4"},
      {"a record twice", WithLine(good, "ZARPH.ADF 4 ", "ZARPH.ADF 3 "), "line 18: ZARPH.ADF record 3 is titled twice"},
      {"a record no menu shows", WithLine(good, "ZARPH.TDF 1 ", "ZARPH.TDF 0 "), "line 2: ZARPH.TDF record 0 is in no menu"},
      {"an unknown file", WithLine(good, "ZARPH.VDF 0 ", "ZARPH.XYZ 0 "), "line 24: ZARPH.XYZ record 0 is in no menu"},
      {"no record number", WithLine(good, "ZARPH.TDF 2 ", "ZARPH.TDF x"), "line 3: expected a record number"},
      {"a title too long", WithLine(good, "Title 3\r", "Twenty-Six Characters Long\r"), "line 5: the title is 26 characters"},
      {"a bell in a title", WithLine(good, "Title 3\r", "Title \a3\r"), "line 5: the title holds 07h, a control character, at character 7"},
      {"a carriage return", WithLine(good, "Title 3\r", "\rTitle 3\r"), "line 5: the title holds 0Dh, a control character, at character 1"},
      {"a backspace", WithLine(good, "Title 3\r", "Title 3\b\r"), "line 5: the title holds 08h"},
      {"a NUL", WithLine(good, "Title 3\r", std::string("Title 3\0\r", 9)), "line 5: the title holds 00h"},
      {"an escape", WithLine(good, "Title 3\r", "\x1B[2JTitle 3\r"), "line 5: the title holds 1Bh"},
      {"cut off", good.substr(0, good.size() - 1), "the last line has no line end"},
      {"too long a file", good + std::string(TitlesFileLimit, '\n'), "a titles file is at most 2048"},
  };
  for (const auto& d : damaged) {
    IssueTitleList titles = NumberedTitles();
    titles[4] = "Untouched";
    std::string fault;
    EXPECT_FALSE(ParseIssueTitles(d.Bytes, titles, &fault)) << d.What;
    // The expected text is searched for within the message, so a table entry may give just its
    // telling part.
    EXPECT_NE(fault.find(d.Fault), std::string::npos) << d.What << ": " << fault;
    EXPECT_EQ(titles[4].View(), "Untouched") << d.What;
  }
}

class MenuTitlesTest : public ViewerTest {};

TEST_F(MenuTitlesTest, TheIssuesTitlesFillTheFourContentMenusCutToAnItem) {
  IssueTitleList titles = NumberedTitles();
  titles[3] = "A Title Of Twenty-Five Ch";
  Put(TitlesFileName, FormatIssueTitles(titles));
  // The trace starts after the file is written, so it holds only what BuildMenus does: one open
  // and one close for all four menus.
  BeginTrace();
  BuildMenus();
  const auto events = Events(EndTrace());
  EXPECT_EQ(events, (std::vector<std::string>{"open ZARPH.TTL", "close ZARPH.TTL"}));
  EXPECT_EQ(Menus[1].Items[0].View(), "Title 0");
  EXPECT_EQ(Menus[1].ItemCount, 3);
  EXPECT_EQ(Menus[2].Items[0].View(), "A Title Of Twenty-Fiv") << "cut to 21 characters";
  // The titles run on from menu to menu, 3, 10, 9 and 6 of them. Menu 2 starts at title 3, so its
  // item at index 9 is title 12; menu 3 starts at 13 and menu 4 at 22, whose index 5 is title 27,
  // the last.
  EXPECT_EQ(Menus[2].Items[9].View(), "Title 12");
  EXPECT_EQ(Menus[3].Items[0].View(), "Title 13");
  EXPECT_EQ(Menus[4].Items[5].View(), "Title 27");
  EXPECT_EQ(Menus[5].Items[0].View(), "Toggle Sound") << "the Config menu keeps its own";
}

TEST_F(MenuTitlesTest, WithoutAWholeFileTheMenusShowTheBuiltInTitles) {
  IssueTitleList bells;  // every title the bell, which the console would sound as it draws them
  for (auto& title : bells) title = std::string(size_t(TitleCapacity), '\a');
  for (const std::string& file : {std::string(), std::string("ZARPH TITLES 1\r\nZARPH.TDF 1 Only One\r\n"),
                                  FormatIssueTitles(bells)}) {
    // Clears what the round before left, so that the empty string really means no file. When there
    // is nothing to remove, the call just returns false.
    std::filesystem::remove(dir_ + "/ZARPH.TTL");
    if (!file.empty()) Put(TitlesFileName, file);
    BuildMenus();
    // "Only One" is given for this very entry, so the built-in title here shows that an incomplete
    // file contributes nothing, not even the titles it does hold.
    EXPECT_EQ(Menus[1].Items[0].View(), "Welcome To Zarph");
    EXPECT_EQ(Menus[2].Items[0].View(), ArticleMenuItems[0].substr(0, MenuItemCapacity));
    EXPECT_EQ(Menus[3].Items[8].View(), AnsiMenuItems[8].substr(0, MenuItemCapacity));
    EXPECT_EQ(Menus[4].Items[5].View(), PictureMenuItems[5].substr(0, MenuItemCapacity));
  }
  // A directory in the file's place is no runtime error either.
  std::filesystem::remove(dir_ + "/ZARPH.TTL");
  std::filesystem::create_directory(dir_ + "/ZARPH.TTL");
  EXPECT_EQ(ExitCodeOf([] { BuildMenus(); }), -1);
}
