// The issue tools' PNG pictures: an indexed picture reads back index for index, in the
// colours the reader shows its palette in; true-colour pictures read without blending; and
// failures name the file.
#include "issuelib/PngFiles.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "display/Png.h"
#include "display/PngImage.h"
#include "display/Renderer.h"

namespace {

// The process number keeps test runs at the same time from writing over each other's files.
std::string TempPath(const std::string& name) {
  return "/tmp/zarph-png-files-test-" + std::to_string(getpid()) + "-" + name;
}

// Entry i: every level in each component across the 256 entries.
Palette EveryLevel() {
  Palette palette{};
  for (int i = 0; i < PaletteEntries; ++i) {
    // Red and blue repeat after 64 entries, but green moves on by one every four, so no two
    // entries share a colour and a wrong index shows as a wrong colour. Entry 70 is 6, 17, 57.
    palette[size_t(i * 3)] = uint8_t(i % 64);
    palette[size_t(i * 3 + 1)] = uint8_t((i / 4) % 64);
    palette[size_t(i * 3 + 2)] = uint8_t(63 - i % 64);
  }
  return palette;
}

}  // namespace

TEST(PngFiles, AnIndexedPictureIsTheColourTheReaderShows) {
  constexpr int Side = 16;
  std::vector<uint8_t> pixels(Side * Side);
  // 7 has no factor in common with 256, so the products, cut to a byte, meet each of the 256
  // values once: pixel 37 gives 259, which is index 3.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);  // every index once
  const Palette palette = EveryLevel();
  const std::string path = TempPath("indexed.png");
  std::string error;
  ASSERT_TRUE(WriteIndexedPng(path, Side, Side, pixels, palette, error)) << error;

  PngPicture picture;
  ASSERT_TRUE(ReadPng(path, picture, error)) << error;
  EXPECT_EQ(picture.Width, Side);
  EXPECT_EQ(picture.Height, Side);
  ASSERT_TRUE(picture.Indexed);
  EXPECT_EQ(picture.Indexes, pixels);
  ASSERT_EQ(picture.PaletteRgb.size(), size_t(PaletteEntries));
  // Read as any PNG viewer would, the picture has the renderer's colours of its entries.
  Frame frame;
  // A second reader takes the same file, so the colours are checked as stored in the PNG and not
  // just as ReadPng reports them.
  ASSERT_TRUE(ReadFramePng(path, frame, error)) << error;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint8_t entry = pixels[i];
    // Three levels an entry, so entry 5 starts at palette[15].
    const DacEntry dac{palette[entry * 3u], palette[entry * 3u + 1], palette[entry * 3u + 2]};
    ASSERT_EQ(frame.Pixels[i], DacColour(dac)) << "entry " << int(entry);
    const uint32_t rgb = uint32_t(picture.Rgb[i][0]) << 16 | uint32_t(picture.Rgb[i][1]) << 8 | picture.Rgb[i][2];
    // Rgb has no alpha while the renderer's colour includes it, so the opaque alpha is added
    // before the two are compared.
    ASSERT_EQ(rgb | OpaqueAlpha, DacColour(dac)) << "entry " << int(entry);
  }
  std::remove(path.c_str());
}

// A picture for a screen without transparency: alpha is dropped, not composed on a background.
TEST(PngFiles, TrueColourPicturesReadTheirColoursWithoutBlending) {
  struct Case {
    const char* What;
    png_uint_32 Format;
    // Packed as the format says, so their number differs from case to case. The alphas 0, 128 and
    // 1 would change the colours visibly if they were blended, and a grey must come back as three
    // equal components.
    std::vector<uint8_t> Pixels;  // two pixels
    std::array<uint8_t, 3> First, Second;
  };
  const std::vector<Case> cases = {
      {"RGB", PNG_FORMAT_RGB, {10, 20, 30, 200, 100, 50}, {10, 20, 30}, {200, 100, 50}},
      {"RGBA", PNG_FORMAT_RGBA, {10, 20, 30, 0, 200, 100, 50, 128}, {10, 20, 30}, {200, 100, 50}},
      {"grey", PNG_FORMAT_GRAY, {7, 240}, {7, 7, 7}, {240, 240, 240}},
      {"grey and alpha", PNG_FORMAT_GA, {7, 0, 240, 1}, {7, 7, 7}, {240, 240, 240}},
  };
  // The cases share one path, each writing over the picture of the case before, so a single
  // removal at the end is enough.
  const std::string path = TempPath("true-colour.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    PngImage image;
    image->width = 2;
    image->height = 1;
    image->format = c.Format;
    // The first 0 asks for no conversion to 8 bits and the second for rows without padding. The
    // null stands for the colour map, which these formats do not have.
    ASSERT_NE(png_image_write_to_file(image.Get(), path.c_str(), 0, c.Pixels.data(), 0, nullptr), 0) << image.Message();
    PngPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPng(path, picture, error)) << error;
    // A picture without a palette must say so, since its colours then have no indexes to go with
    // them.
    EXPECT_FALSE(picture.Indexed);
    ASSERT_EQ(picture.Rgb.size(), 2u);
    EXPECT_EQ(picture.Rgb[0], c.First);
    EXPECT_EQ(picture.Rgb[1], c.Second);
  }
  std::remove(path.c_str());
}

TEST(PngFiles, FailuresNameTheFileAndWhatIsWrong) {
  struct Case {
    const char* What;
    std::string Path;
    const char* Message;
  };
  const std::string notPng = TempPath("not.png");
  std::ofstream(notPng) << "not a picture";
  // The missing file's path is one that this test does not create, while the other file can be
  // opened and fails on its contents, so the two messages come from different stages of reading.
  for (const Case& c : {Case{"a missing file", TempPath("missing.png"), "cannot read"},
                        Case{"a file that is no PNG", notPng, "not a readable PNG"}}) {
    SCOPED_TRACE(c.What);
    PngPicture picture;
    std::string error;
    EXPECT_FALSE(ReadPng(c.Path, picture, error));
    EXPECT_NE(error.find(c.Path), std::string::npos) << error;
    EXPECT_NE(error.find(c.Message), std::string::npos) << error;
  }
  std::remove(notPng.c_str());

  std::string error;
  // One pixel with index 0 and a full palette make a valid picture, which leaves the missing
  // folder as the reason for the failure.
  EXPECT_FALSE(WriteIndexedPng("/nonexistent-directory/x.png", 1, 1, {0}, Palette{}, error));
  EXPECT_NE(error.find("cannot write /nonexistent-directory/x.png"), std::string::npos) << error;
}
