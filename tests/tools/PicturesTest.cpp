// The sample issue's pictures as the generator writes them: seven 320 x 200 indexed PNGs
// in the one palette of palette.txt, each using a good spread of it, and the same bytes
// from every run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "issue/generators/pictures/Gallery.h"
#include "display/DacLevels.h"
#include "issuelib/IssueFormats.h"
#include "issuelib/PngFiles.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr int MinimumDistinctIndexes = 32;  // fewer would make a poor picture
constexpr size_t TitleLimit = 25;           // what a catalogue title may hold

// The pictures are written once for the whole suite and then only read, so no test here may change
// a file in the directory. Tests that need neither the directory nor the console font for the
// pictures use plain TEST instead of this fixture.
class PicturesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps two test runs on one machine from writing into, or removing, each
    // other's directory.
    directory_ = fs::temp_directory_path() / ("zarph-pictures-test-" + std::to_string(getpid()));
    fs::create_directories(directory_);
    // The outcome is only stored here. SetUp reports it for each test, after it has had the chance
    // to skip.
    written_ = Pictures::WriteIssuePictures(directory_.string(), error_);
  }
  static void TearDownTestSuite() { fs::remove_all(directory_); }

  void SetUp() override {
    // The skip comes before the assertion: on a machine without the font a failed write then
    // counts as a skip, not as a failure.
    if (!fs::exists(Pictures::ConsoleFontPath)) GTEST_SKIP() << "no console font at " << Pictures::ConsoleFontPath;
    ASSERT_TRUE(written_) << error_;
  }

  // EXPECT is used because ASSERT returns without a value and so does not compile in a function
  // that returns a Palette. After a parse failure the caller still gets a palette, and its own
  // comparisons go on.
  static Palette ReadPaletteText() {
    Palette palette{};
    std::string error;
    EXPECT_TRUE(ParsePaletteText(ReadWholeFile(directory_ / "palette.txt"), palette, error)) << error;
    return palette;
  }

  static inline fs::path directory_;
  static inline bool written_ = false;
  static inline std::string error_;
};

// The order matters: names 0 to 5 line up with the entries of GalleryPictures(), which
// RenderingIsDeterministic relies on when it uses one index for both. The intro is no gallery
// entry and so stands last.
const std::vector<std::string> PictureNames = {"picture0.png", "picture1.png", "picture2.png", "picture3.png",
                                               "picture4.png", "picture5.png", "intro.png"};

}  // namespace

TEST_F(PicturesTest, PaletteTextHas256SixBitEntriesStartingWithBlack) {
  std::istringstream lines(ReadWholeFile(directory_ / "palette.txt"));
  int entries = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream values(line);
    int r = -1, g = -1, b = -1;
    ASSERT_TRUE(values >> r >> g >> b) << line;
    for (int v : {r, g, b}) EXPECT_TRUE(v >= 0 && v <= 63) << line;
    // With each value already checked to be 0 or more, a sum of 0 means that all three are 0.
    if (entries == 0) {
      EXPECT_EQ(r + g + b, 0) << "entry 0 is the black between pictures";
    }
    ++entries;
  }
  EXPECT_EQ(entries, PaletteEntries);
  EXPECT_EQ(ReadPaletteText(), Pictures::BuildSharedPalette());
}

TEST_F(PicturesTest, EveryPictureIsIndexedInTheSharedPaletteAndTheyDiffer) {
  const Palette palette = ReadPaletteText();
  std::vector<std::vector<uint8_t>> pixels;
  for (const std::string& name : PictureNames) {
    PngPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPng((directory_ / name).string(), picture, error)) << error;
    EXPECT_EQ(picture.Width, 320) << name;
    EXPECT_EQ(picture.Height, 200) << name;
    ASSERT_TRUE(picture.Indexed) << name;
    // This has to be fatal, since the loop below indexes all the entries.
    ASSERT_EQ(picture.PaletteRgb.size(), size_t(PaletteEntries)) << name;
    for (int i = 0; i < PaletteEntries; ++i) {
      for (int k = 0; k < 3; ++k) {
        // The palette is flat, three levels an entry: entry 5's green is palette[16]. Its levels
        // run from 0 to 63, so they are converted before they are compared with the PNG's bytes.
        ASSERT_EQ(picture.PaletteRgb[size_t(i)][size_t(k)], DacLevelTo8Bits(palette[size_t(i * 3 + k)]))
            << name << " entry " << i;
      }
    }
    // The set counts the indexes the pixels really use; the PNG's palette is full in any case.
    const std::set<uint8_t> used(picture.Indexes.begin(), picture.Indexes.end());
    EXPECT_GE(int(used.size()), MinimumDistinctIndexes) << name;
    pixels.push_back(picture.Indexes);
  }
  for (size_t a = 0; a < pixels.size(); ++a) {
    for (size_t b = a + 1; b < pixels.size(); ++b)
      EXPECT_NE(pixels[a], pixels[b]) << PictureNames[a] << PictureNames[b];
  }
}

TEST(PictureTitles, FitTheCatalogue) {
  const auto gallery = Pictures::GalleryPictures();
  ASSERT_EQ(gallery.size(), 6u);
  std::set<std::string> titles;
  for (const auto& picture : gallery) {
    EXPECT_FALSE(picture.Title.empty());
    EXPECT_LE(picture.Title.size(), TitleLimit) << picture.Title;
    titles.insert(picture.Title);
  }
  // Equal titles fall together in the set, so the sizes match only when all titles differ.
  EXPECT_EQ(titles.size(), gallery.size());
}

// The cheap pictures again, in memory: a random source or an uninitialised value would
// show as a difference. (The others share their code paths.)
TEST_F(PicturesTest, RenderingIsDeterministic) {
  const Palette palette = Pictures::BuildSharedPalette();
  const auto gallery = Pictures::GalleryPictures();
  std::string error;
  for (size_t i : {size_t(1), size_t(4)}) {
    PngPicture written;
    ASSERT_TRUE(ReadPng((directory_ / PictureNames[i]).string(), written, error)) << error;
    EXPECT_EQ(gallery[i].Render(palette).Pixels, written.Indexes) << PictureNames[i];
  }
}

TEST(GzipReader, UnpacksTheConsoleFont) {
  if (!fs::exists(Pictures::ConsoleFontPath)) GTEST_SKIP() << "no console font";
  Pictures::ConsoleFont font;
  std::string error;
  ASSERT_TRUE(Pictures::LoadConsoleFont(Pictures::ConsoleFontPath, font, error)) << error;
  int inked = 0;
  for (int y = 0; y < Pictures::GlyphHeight; ++y) {
    for (int x = 0; x < Pictures::GlyphWidth; ++x) inked += font.Pixel('H', x, y);
  }
  EXPECT_GT(inked, 10);
  for (int x = 0; x < Pictures::GlyphWidth; ++x) EXPECT_FALSE(font.Pixel(' ', x, 8));
}

TEST(GzipReader, RejectsWhatIsNotGzip) {
  const fs::path path = fs::temp_directory_path() / ("zarph-not-gzip-" + std::to_string(getpid()));
  // The unnamed stream is closed at the end of this statement, so the text is on disk before the
  // reader opens the file.
  std::ofstream(path, std::ios::binary) << "plain text, not compressed";
  std::vector<uint8_t> bytes;
  std::string error;
  // Neither check is fatal, so the file is removed even when one fails.
  EXPECT_FALSE(Pictures::ReadGzipFile(path.string(), bytes, error));
  EXPECT_FALSE(error.empty());
  fs::remove(path);
}
