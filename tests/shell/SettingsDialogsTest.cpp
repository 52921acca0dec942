/*
 * Checks how typed text becomes a setting, first through ParseNumber alone and then through the
 * dialogs with scripted keys. The dialogs change the global Settings record, which is therefore
 * reset after each case and test.
 */
#include "shell/SettingsDialogs.h"

#include "lineedit/LineEdit.h"
#include "music/Music.h"
#include "screens/Settings.h"
#include "support/ViewerFixture.h"

TEST(ParseNumber, AcceptsOneDecimalNumberOfAtMostFiveCharacters) {
  struct Case {
    const char* Text;
    int16_t Value;
  };
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Text of more than five characters
  // gives 0, and so does a value that does not fit, such as 4e4 = 40000. A leading point counts
  // only after a minus sign.
  for (Case c : {Case{"", 0}, {"12", 12}, {"007", 7}, {"5.", 5}, {"2.5", 3}, {"-2.5", -3}, {"-.5", -1},
                 {"1e2", 100}, {"1.5E1", 15}, {"-1e2", -100}, {"32767", 32767}, {"4e4", 0}, {"1.2345", 0},
                 {" 5", 0}, {"+5", 0}, {"-", 0}, {"5x", 0}, {".5", 0}, {"abc", 0}, {"5 ", 0}, {"-32e3", -32000},
                 {"-.", 0}, {"1e", 0}, {"1e+2", 100}, {"2.4", 2}, {"0.5", 1}, {"-0.4", 0}, {"99999", 0}}) {
    EXPECT_EQ(ParseNumber(c.Text), c.Value) << '"' << c.Text << '"';
  }
}

namespace {

class SettingsDialogsTest : public ViewerTest {
 protected:
  void TearDown() override {
    Settings = SettingsRecord{};
    // The insert mode is global as well, and a case that types into a field depends on it.
    InsertMode = true;
    ViewerTest::TearDown();
  }
  void Begin(const std::string& keys) {
    ViewerTest::Begin(keys);
    LineEditInit();
  }
};

}  // namespace

TEST_F(SettingsDialogsTest, TheSpeedDialogShowsTheCurrentSpeedAndTakesTheNewOne) {
  struct Case {
    const char* Keys;
    uint8_t Speed;
  };
  // Insert mode at the start: typed digits push the old ones out at the field's end.
  for (Case c : {Case{"<Enter>", 10}, {"<C-E> 255 <Enter>", 255}, {"<C-E> <Enter>", 0}, {"<C-E> ab <Esc>", 0},
                 {"<C-E> 999 <Enter>", 255}, {"<C-E> -5 <Enter>", 0}, {"<Del> 7 <Up>", 70}}) {
    Begin(std::string("dump:open ") + c.Keys);
    EditDisplaySpeed();
    EXPECT_EQ(Settings.DisplaySpeed, c.Speed) << c.Keys;
    EXPECT_FALSE(CursorVisible(Machine().CursorShape)) << "the cursor is hidden afterwards";
    Settings = SettingsRecord{};
  }
  const auto rows = DumpRows("open");
  EXPECT_EQ(rows[10].substr(24), "╒═══════════════════════════════╕");
  // The lengths are in bytes: the frame takes three and the 23 characters after it one each, 26 in
  // all.
  EXPECT_EQ(rows[11].substr(24, 26), "│ 0=Fastest, 255=Slowest");
  EXPECT_EQ(rows[12].substr(24, 26), "│ ANSi Display Speed: 10");
  EXPECT_EQ(rows[14].substr(24), "╘═══════════════════════════════╛");
}

TEST_F(SettingsDialogsTest, TheColourDialogComesBackUntilAColourOtherThanBlack) {
  struct Case {
    const char* Keys;
    uint8_t Colour;
  };
  // Text that comes to 0, such as 00, nothing or xy, brings the dialog back, and so does -9. There
  // is no upper check at 15: both 16 and 99 are taken.
  for (Case c : {Case{"<C-E> 15 <Enter>", 15}, {"<C-E> 16 <Enter>", 16}, {"<C-E> 0 <Enter> <C-E> 4 <Enter>", 4},
                 {"<C-E> 00 <Enter> <C-E> <Enter> <C-E> xy <Enter> <C-E> 9 <Enter>", 9},
                 {"<C-E> -9 <Enter> <C-E> 99 <Enter>", 99}}) {
    Begin(c.Keys);
    EditArticleTextColor();
    EXPECT_EQ(Settings.ArticleTextColor, c.Colour) << c.Keys;
    Settings = SettingsRecord{};
  }
  Begin("<C-E> x dump:refused <Enter> dump:again <C-E> 3 <Enter>");
  EditArticleTextColor();
  EXPECT_EQ(DumpRows("again")[12].substr(28, 21), "Article Text Color: x") << "the refused text comes back";
  EXPECT_EQ(DumpRows("again")[11].substr(24, 3), "│") << "the hint line is blank";
}

TEST_F(SettingsDialogsTest, ToggleSoundFlipsBetweenSilentAndFullVolume) {
  Begin("");
  BeginTrace();
  ToggleSound();
  EXPECT_EQ(Settings.SoundOn, 0);
  ToggleSound();
  EXPECT_EQ(Settings.SoundOn, 1);
  const auto events = Events(EndTrace());
  // The sound flag goes along with the volumes of all four channels, set to 0 or 255 together.
  EXPECT_EQ(events, (std::vector<std::string>{"music volumes 0 0 0 0", "music volumes 255 255 255 255"}));
}
