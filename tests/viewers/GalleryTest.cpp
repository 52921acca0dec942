/*
 * Shows pictures and the intro on the simulated VGA and checks the fades by counting palette
 * writes in the event trace. A fade step should follow a vertical retrace directly, and the
 * simulated clock confirms how long the fades and the hold last. SetUp supplies three pictures and
 * a palette; tests of missing files remove them again before calling Begin.
 */
#include "viewers/Gallery.h"

#include "display/ScreenDump.h"
#include "support/ViewerFixture.h"

namespace {

class GalleryTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    Put(PictureFileName, PictureFrames(3));
    Put(PaletteFileName, PaletteFile());
  }
  // Hides the base version so that VgaInit follows every restart of the machine.
  void Begin(const std::string& keys) {
    ViewerTest::Begin(keys);
    VgaInit();
  }
  // The DAC writes of a trace, each "retrace" or not before it, in order.
  static std::vector<bool> DacWritesAfterRetrace(const std::vector<std::string>& events) {
    std::vector<bool> writes;
    for (size_t i = 0; i < events.size(); ++i) {
      // Counts full palette loads of 256 entries. The retrace must be the event directly before;
      // the check of i keeps the first event from looking before the list.
      if (events[i] == "dac 0 256") writes.push_back(i > 0 && events[i - 1] == "retrace");
    }
    return writes;
  }
};

}  // namespace

TEST_F(GalleryTest, APictureFadesInHoldsUntilAKeyAndFadesOut) {
  Begin("dump:shown +2000 x");
  BeginTrace();
  ShowPicture(2);
  const auto events = Events(EndTrace());
  const std::vector<bool> writes = DacWritesAfterRetrace(events);
  ASSERT_EQ(writes.size(), 2u + 26 + 26) << "the mode's palette, black, then 26 frames in and 26 out";
  EXPECT_FALSE(writes[0]);
  EXPECT_FALSE(writes[1]) << "the screen is blacked at once";
  for (size_t i = 2; i < writes.size(); ++i) EXPECT_TRUE(writes[i]) << "frame " << i << " at a retrace";
  EXPECT_EQ(WorkPalette, Palette{}) << "the fade-out leaves the work palette black";
  EXPECT_EQ(Machine().Mode, TextMode80x25);
  EXPECT_EQ(std::count(events.begin(), events.end(), "free 64000"), 2) << "the frame and the page";

  std::ifstream dump(dir_ + "/shown.txt");
  std::string text((std::istreambuf_iterator<char>(dump)), {});
  EXPECT_NE(text.find("mode 13"), std::string::npos);
  // 3f is 63, the highest value of a 6-bit DAC component, so the fade-in has reached full strength
  // by the time of the dump.
  EXPECT_NE(text.find("dac 00003f"), std::string::npos) << "the palette file's first entry, faded in";
  // Record 2 is filled with the value 3, so its digest tells it from the other two records.
  const std::string frame(PictureFrameSize, char(3));
  char digest[32];
  std::snprintf(digest, sizeof digest, "pixels %016llx",
                static_cast<unsigned long long>(Fnv1a64({reinterpret_cast<const uint8_t*>(frame.data()), frame.size()})));
  EXPECT_NE(text.find(digest), std::string::npos) << "record 2 on the screen";
}

TEST_F(GalleryTest, AKeyDuringTheFadeInIsReadAfterItAndExtendedKeysLeaveNothingBehind) {
  Begin("+100 <F5>");
  ShowPicture(0);
  EXPECT_FALSE(KeyAvailable());
  // The key comes during the fade-in. The limit allows 27 frames for each fade of 26 and leaves no
  // room for a hold.
  EXPECT_LT(NowNs(), 100 * NsPerMs + 2 * 27 * FrameNs);
}

TEST_F(GalleryTest, AMissingPaletteEndsTheProgramQuietlyWithTheMusicStopped) {
  std::filesystem::remove(dir_ + "/ZARPH.002");
  Begin("x");
  BeginTrace();
  // A missing palette ends with code 0 in text mode, unlike a missing picture file, which ends
  // with 2.
  EXPECT_EQ(ExitCodeOf([] { ShowPicture(0); }), 0);
  const auto events = Events(EndTrace());
  EXPECT_NE(std::find(events.begin(), events.end(), "music stop"), events.end());
  EXPECT_EQ(Machine().Mode, TextMode80x25);
  EXPECT_EQ(RowText(1), std::string(80, ' ')) << "no message";
}

TEST_F(GalleryTest, FailedReadsEndTheProgramInThePictureMode) {
  Begin("x");
  // The records are 0 to 2, so 3 lies past the end. The graphics mode is already set when the read
  // fails.
  EXPECT_EQ(ExitCodeOf([] { ShowPicture(3); }), 100);
  EXPECT_EQ(Machine().Mode, GraphicsMode320x200);
  std::filesystem::remove(dir_ + "/ZARPH.VDF");
  Begin("x");
  EXPECT_EQ(ExitCodeOf([] { ShowPicture(0); }), 2);
}

TEST_F(GalleryTest, TheIntroFadesHoldsAndTakesOneWaitingKey) {
  // A 320 x 200 picture of one colour: 64,000 pixels as runs of 63.
  std::string pcx(128, '\0');
  // The PCX header: signature, version 5, run-length coding and 8 bits per pixel. The other bytes,
  // the picture's size among them, stay zero.
  pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8;
  // FF is C0 plus a run of 63. 1,015 such runs make 63,945 pixels; the 55 left over follow as
  // single bytes, which need no run code below C0.
  for (int i = 0; i < 64000 / 63; ++i) pcx += "\xFF\x07";
  pcx += std::string(64000 % 63, '\x07');
  // 0C marks the 256-colour palette of 768 bytes at the end of the file.
  pcx += '\x0C' + std::string(768, '\x10');
  Put(IntroFileName, pcx);
  // Both keys arrive within the fade-in of about 1.44 s. The arrow key is two bytes but has to be
  // taken as one key.
  Begin("+200 <Up> +10 a");
  BeginTrace();
  PlayIntro();
  const auto events = Events(EndTrace());
  const std::vector<bool> writes = DacWritesAfterRetrace(events);
  EXPECT_EQ(writes.size(), 2u + 101 + 101);
  EXPECT_EQ(std::count(writes.begin(), writes.end(), true), 202);
  EXPECT_NE(std::find(events.begin(), events.end(), "delay 1500"), events.end());
  EXPECT_EQ(Machine().Mode, TextMode80x25);
  const double seconds = double(NowNs()) / 1e9;
  // 202 frames at 70.086 Hz take 2.88 s, and the hold makes it 4.38 s, so the waiting keys shorten
  // nothing.
  EXPECT_NEAR(seconds, 2 * 101 / 70.086 + 1.5, 0.03);
  ASSERT_TRUE(KeyAvailable()) << "the second key stays for the menu bar";
  EXPECT_EQ(ReadKeyChar(), 'a');
}

TEST_F(GalleryTest, TheIntroGoesOnWithoutItsFiles) {
  std::filesystem::remove(dir_ + "/ZARPH.002");
  Begin("");
  PlayIntro();
  EXPECT_EQ(Machine().Mode, TextMode80x25);
  // SetUp writes no intro file, so the first run found none and went on; a file that exists but is
  // too short ends the program.
  Put(IntroFileName, "\x0A");
  Begin("");
  EXPECT_EQ(ExitCodeOf([] { PlayIntro(); }), 100) << "an intro file of one byte cannot be read";
}
