/*
 * Plays keys to RunMenuBar and checks the choice it returns, the last pick it leaves in LastMenu
 * and LastItem, and what it draws in text memory. A choice is the menu times ten plus the item, so
 * item 10 of menu 2 is 30. Each run needs a host and a reset machine first, then BuildMenus and
 * ShowMainBackdrop, and only then the bar. A test that opens the bar elsewhere sets the last pick
 * after the reset, because a power-on puts it back to its start value. Screen dumps show the bar
 * between scripted keys, while SteppedHost runs checks on the live screen there.
 */
#include "shell/MenuBar.h"

#include <functional>

#include "screens/Screens.h"
#include "shell/Shell.h"
#include "support/ViewerFixture.h"

namespace {

class MenuBarTest : public ViewerTest {
 protected:
  // The bar opens on the pick in these two globals and leaves its own there, so they go back to
  // menu 1, item 1 for whatever test follows.
  void TearDown() override {
    LastMenu = LastItem = 1;
    ViewerTest::TearDown();
  }
  int16_t Run(const std::string& keys) {
    Begin(keys);
    BuildMenus();
    ShowMainBackdrop();
    return RunMenuBar();
  }
  // The row of `rows` (a dump) from `column`, `length` cells long; the cells are UTF-8.
  static std::string Cells(const std::vector<std::string>& rows, int row, int column, int length) {
    // Holds the byte offset at which each character starts, not the character itself. For "│ Exit"
    // it begins 0, 3, 4, 5, since the bar takes three bytes; column 2 with length 2 then gives
    // bytes 3 to 5, " E".
    std::u32string wide;
    std::string text = rows[row - 1];
    // Adding column + length blanks gives even an empty row a character at index column - 1 +
    // length, the end of the span.
    text += std::string(size_t(column + length), ' ');  // the dump's rows lose their trailing blanks
    for (size_t i = 0; i < text.size();) {
      const unsigned char c = text[i];
      // The lead byte tells how long the UTF-8 sequence is. Box-drawing characters begin with E2h
      // and take three bytes; stepping by the whole length keeps continuation bytes from being
      // taken for lead bytes.
      const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      wide += char32_t(i);
      i += n;
    }
    const size_t from = column - 1 < int(wide.size()) ? size_t(wide[column - 1]) : text.size();
    const size_t to = column - 1 + length < int(wide.size()) ? size_t(wide[column - 1 + length]) : text.size();
    return text.substr(from, to - from);
  }
};

}  // namespace

TEST_F(MenuBarTest, KeysMoveBetweenMenusAndItemsWithWrapAround) {
  struct Case {
    const char* Keys;
    int Choice;
  };
  // Each case starts at menu 1, item 1. Changing menus goes back to item 1, so Right, Down, Right
  // ends on 31, and Up from item 1 wraps to the last item, as in 13, 30 and 53. The long case
  // shows that Escape, Home, Tab and the others leave the pick alone: only its Down counts.
  for (Case c : {Case{"<Enter>", 11}, {"<Right> <Enter>", 21}, {"<Left> <Enter>", 61},
                 {"<Left> <Right> <Right> <Enter>", 21}, {"<Up> <Enter>", 13}, {"<Down> <Down> <Down> <Enter>", 11},
                 {"<Right> <Up> <Enter>", 30}, {"<Right> <Down> <Right> <Enter>", 31},
                 {"<Left> <Up> <Down> <Enter>", 61}, {"<Esc> <Home> <End> <PgUp> <PgDn> <F1> q 1 <Tab> <Down> <Enter>", 12},
                 {"<Left> <Left> <Up> <Enter>", 53}}) {
    EXPECT_EQ(Run(c.Keys), c.Choice) << c.Keys;
    EXPECT_EQ(LastMenu * 10 + LastItem, c.Choice);
    LastMenu = LastItem = 1;
  }
}

TEST_F(MenuBarTest, OpensOnTheLastPickAndLeavesTheStateTheViewersExpect) {
  Start("dump:open <Enter>", FullHeapBytes, dir_);
  LastMenu = 5;
  LastItem = 2;
  BuildMenus();
  ShowMainBackdrop();
  EXPECT_EQ(RunMenuBar(), 52);
  const auto rows = DumpRows("open");
  EXPECT_EQ(Cells(rows, 8, 56, 22), "│ ANSi Display Speed │");
  // The dump was taken before Enter, but AttributeAt reads the screen as it is after RunMenuBar
  // has returned, so these checks cover what the bar leaves behind. Items begin on row 7, under
  // the box's top edge, which puts item 2 on row 8.
  EXPECT_EQ(AttributeAt(57, 8), 0x1F) << "the pick stays highlighted";
  EXPECT_EQ(AttributeAt(56, 5), 0x1F) << "its title white on blue";
  EXPECT_EQ(AttributeAt(6, 5), 0x03) << "the others cyan on black";
  EXPECT_EQ(TextAttribute, 0x07);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 20);
}

TEST_F(MenuBarTest, BoxesTitlesAndTheSubtitleBar) {
  // Each dump shows the screen before the key that follows it. The first Left wraps from menu 1 to
  // menu 6, four more lead to menu 2, and Right then opens menu 3.
  Run("dump:info <Left> dump:quit <Left> <Left> <Left> <Left> dump:articles <Right> dump:ansi <Enter>");
  auto rows = DumpRows("info");
  EXPECT_EQ(Cells(rows, 5, 1, 10), "│   └ Info");
  EXPECT_EQ(Cells(rows, 6, 6, 21), "┌───────────────────┐");
  EXPECT_EQ(Cells(rows, 7, 6, 21), "│ Welcome To Zarph  │");
  EXPECT_EQ(Cells(rows, 9, 6, 21), "│ I'm Lost! Help!   │");
  EXPECT_EQ(Cells(rows, 10, 6, 21), "└───────────────────┘");
  EXPECT_EQ(Cells(rows, 24, 5, 40), " Greets.. Credits... General Info...    ");

  rows = DumpRows("quit");
  EXPECT_EQ(Cells(rows, 6, 69, 9), "┌──────┐ ") << "eight columns: 4 + the four letters";
  EXPECT_EQ(Cells(rows, 7, 69, 8), "│ Exit │");
  EXPECT_EQ(Cells(rows, 8, 69, 8), "└──────┘");
  EXPECT_EQ(Cells(rows, 6, 6, 21), std::string(21, ' ')) << "the Info box is blanked";

  rows = DumpRows("articles");
  EXPECT_EQ(Cells(rows, 17, 17, 2), "└─") << "ten items: 12 rows";
  rows = DumpRows("ansi");
  // Ten items between a top and a bottom edge fill rows 6 to 17.
  for (int row = 6; row <= 17; ++row) {
    EXPECT_EQ(Cells(rows, row, 17, 13), std::string(13, ' ')) << "the whole Articles box is blanked, row " << row;
  }
  EXPECT_EQ(Cells(rows, 24, 5, 24), " BBS Ads... ANSI Art... ");
}

namespace {

// A virtual-clock host that runs a check before pressing each of its keys, so that a test
// can look at the screen between two keys the program reads.
class SteppedHost final : public Host {
 public:
  struct Step {
    uint8_t Character, ScanCode;
    std::function<void()> Before;
  };
  explicit SteppedHost(std::vector<Step> steps) : steps_(std::move(steps)) {}
  int64_t NowNs() override { return now_; }
  // Presses the keys that fall due up to the deadline, 10 ms apart. Without wakeOnKey, a wait from
  // 0 to 25 ms presses those at 10 and 20 ms and ends with the clock at 25; with it, the wait
  // returns at the first key.
  void WaitUntil(int64_t deadlineNs, bool wakeOnKey) override {
    while (next_ < steps_.size() && nextKeyNs_ <= deadlineNs) {
      now_ = std::max(now_, nextKeyNs_);
      // Runs before the key is pushed, so the check sees what the program drew in answer to the
      // key before.
      if (steps_[next_].Before) steps_[next_].Before();
      PushKey(steps_[next_].Character, steps_[next_].ScanCode);
      ++next_;
      nextKeyNs_ = now_ + 10 * NsPerMs;
      if (wakeOnKey) return;
    }
    // With the script used up, a wait of more than a second ends the run with code 125 instead of
    // letting the program wait for keys that will not come.
    if (next_ == steps_.size() && deadlineNs > now_ + 1000 * NsPerMs) throw ProgramExit{125};
    now_ = std::max(now_, deadlineNs);
  }
  void IdlePoll() override { WaitUntil(now_ + NsPerMs, true); }

 private:
  std::vector<Step> steps_;
  size_t next_ = 0;
  int64_t now_ = 0, nextKeyNs_ = 10 * NsPerMs;
};

// A cell is two bytes, the character first, so column 32 of row 5 is at offset (4 * 80 + 31) * 2 =
// 702. Drawing the cell again replaces the '@' even when the text is the same as before, which is
// how a needless redraw shows.
void Mark(int column, int row) { Mem(TextSegment, uint16_t(((row - 1) * 80 + column - 1) * 2)) = '@'; }
bool Marked(int column, int row) { return Mem(TextSegment, uint16_t(((row - 1) * 80 + column - 1) * 2)) == '@'; }

}  // namespace

TEST_F(MenuBarTest, OnlyWhatAKeyChangesIsDrawnAgain) {
  // Info is open with item 1 highlighted. Marks: a closed title, the box's corner, the
  // subtitle bar, and each item line.
  auto markAll = [] {
    for (auto [c, r] : {std::pair{32, 5}, {6, 6}, {40, 24}, {8, 7}, {8, 8}, {8, 9}}) Mark(c, r);
  };
  bool unchangedAfterEscape = false, itemsRedrawn = false, menuRedrawn = false;
  SteppedHost host({
      {0x1B, 0x01, markAll},
      {0, 0x50, [&] {  // Escape changed nothing
         unchangedAfterEscape = Marked(32, 5) && Marked(6, 6) && Marked(40, 24) && Marked(8, 7) && Marked(8, 8);
         // Marked afresh, so that the next check sees only what the next key redraws.
         markAll();
       }},
      {0, 0x4D, [&] {  // Down rewrote items 1 and 2, nothing else
         itemsRedrawn = !Marked(8, 7) && !Marked(8, 8) && Marked(8, 9) && Marked(6, 6) && Marked(32, 5) &&
                        Marked(40, 24);
         markAll();
       }},
      {0x0D, 0x1C, [&] {  // Right closed Info, opened Articles, rewrote the titles and the bar
         menuRedrawn = !Marked(6, 6) && !Marked(40, 24) && Marked(32, 5);
       }},
  });
  AttachHost(&host);
  ResetMachine();
  BuildMenus();
  ShowMainBackdrop();
  // Item 1 of menu 2: the item that Down had reached in Info is not carried over.
  EXPECT_EQ(RunMenuBar(), 21);
  EXPECT_TRUE(unchangedAfterEscape);
  EXPECT_TRUE(itemsRedrawn);
  EXPECT_TRUE(menuRedrawn) << "the closed title of menu 3 is not drawn again";
}

TEST_F(MenuBarTest, UpAndDownOnTheOneItemQuitMenuChangeNothing) {
  bool unchanged = false;
  // Column 71 of row 7 is the E of "Exit". It is marked before Up and looked at before Enter, so
  // the mark has to outlast both Up and Down, each of which wraps to the same item.
  SteppedHost host({
      {0, 0x48, [] { Mark(71, 7); }},
      {0, 0x50, nullptr},
      {0x0D, 0x1C, [&] { unchanged = Marked(71, 7); }},
  });
  AttachHost(&host);
  ResetMachine();
  BuildMenus();
  ShowMainBackdrop();
  LastMenu = 6;
  LastItem = 1;
  EXPECT_EQ(RunMenuBar(), 61);
  EXPECT_TRUE(unchanged);
}

// A link to an entry (the page's #open=M.I) opens exactly the entries of the built menus that
// show a record, those of the four content menus, and says what is wrong with any other.
TEST_F(MenuBarTest, ALinkOpensOnlyTheEntriesThatShowARecord) {
  Begin("");
  BuildMenus();
  std::string why;
  for (int menu = 0; menu <= MaxMenus + 1; ++menu) {
    for (int item = 0; item <= MaxItems + 1; ++item) {
      // The range test on the menu comes before Menus is indexed, since the loops deliberately run
      // one past each end.
      const bool shown = menu >= 1 && menu <= 4 && item >= 1 && item <= Menus[size_t(menu)].ItemCount;
      EXPECT_EQ(EntryShowsRecord(menu, item, why), shown) << menu << "." << item;
    }
  }
  const struct {
    int Menu, Item;
    const char* Says;
  } refused[] = {
      {9, 9, "there is no menu 9"},
      {6, 1, "the entries of menu 6 show no record"},
      {5, 2, "the entries of menu 5 show no record"},
      {2, 11, "menu 2 has no item 11"},
      {1, 0, "menu 1 has no item 0"},
  };
  for (const auto& r : refused) {
    ASSERT_FALSE(EntryShowsRecord(r.Menu, r.Item, why));
    // Every refusal ends with the same list, whose ranges are the item counts of the built menus;
    // a change in a menu's length changes this text too.
    EXPECT_EQ(why, std::string(r.Says) + "; the entries that show a record are items 1 to 3 of menu 1, 1 to 10 of "
                                         "menu 2, 1 to 9 of menu 3 and 1 to 6 of menu 4");
  }
}

TEST(ReadKeyCode, ExtendedKeysComeNegated) {
  HeadlessOptions options;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("a <Up> <Enter> <F10>", 1, options.Script, error));
  options.Script.EndMs = 1'000'000;
  HeadlessHost host(std::move(options));
  AttachHost(&host);
  ResetMachine();
  EXPECT_EQ(ReadKeyCode(), 'a');
  // Up has no character, only scan code 48h, which is 72, so it comes as -72; F10 likewise comes
  // as minus its scan code, 44h. The sign keeps such keys apart from characters with the same
  // number.
  EXPECT_EQ(ReadKeyCode(), -72);
  EXPECT_EQ(ReadKeyCode(), 13);
  EXPECT_EQ(ReadKeyCode(), -0x44);
  // The host is a local object, so it is detached before it goes out of scope.
  AttachHost(nullptr);
}
