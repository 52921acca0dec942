// PNG files of frames: what is written reads back the same, the same frame always gives the
// same bytes, and failures say what went wrong.
#include "display/Png.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "support/TestFiles.h"

namespace {

std::string TempPath(const std::string& name) {
  return "/tmp/zarph-png-test-" + std::to_string(getpid()) + "-" + name;
}

// Every channel takes many values, so a swapped or dropped channel shows.
Frame Gradient(int width, int height) {
  Frame frame{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      frame.Pixels[size_t(y * width + x)] = OpaqueAlpha | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t((x * 7 + y) & 0xFF);
    }
  }
  return frame;
}

}  // namespace

TEST(PngTest, AFrameReadsBackPixelForPixelAndAlwaysGivesTheSameBytes) {
  const std::string first = TempPath("a.png"), second = TempPath("b.png");
  for (const auto& [width, height] : {std::pair{720, 400}, std::pair{320, 200}}) {
    SCOPED_TRACE(width);
    const Frame frame = Gradient(width, height);
    std::string error;
    ASSERT_TRUE(WriteFramePng(first, frame, error)) << error;
    ASSERT_TRUE(WriteFramePng(second, frame, error)) << error;
    EXPECT_EQ(ReadWholeFile(first), ReadWholeFile(second));
    Frame back;
    ASSERT_TRUE(ReadFramePng(first, back, error)) << error;
    EXPECT_EQ(back.Width, width);
    EXPECT_EQ(back.Height, height);
    EXPECT_TRUE(back.Pixels == frame.Pixels);
  }
  std::remove(first.c_str());
  std::remove(second.c_str());
}

TEST(PngTest, FailuresNameTheFile) {
  std::string error;
  EXPECT_FALSE(WriteFramePng("/nonexistent-directory/x.png", Gradient(4, 4), error));
  EXPECT_NE(error.find("/nonexistent-directory/x.png"), std::string::npos) << error;
  const std::string notPng = TempPath("not.png");
  std::ofstream(notPng) << "not a picture";
  Frame frame;
  EXPECT_FALSE(ReadFramePng(notPng, frame, error));
  EXPECT_NE(error.find(notPng), std::string::npos) << error;
  std::remove(notPng.c_str());
}

// A frame of the reader has 16 colours in the text mode and at most 256 in the picture mode: it
// is written as a palette of its colours, its indexes in as few bits as they need, and each
// row packed whole, however its width falls on the bytes.
TEST(PngTest, AFrameOfFewColoursIsWrittenAsAPaletteInTheFewestBits) {
  struct Case {
    int Colours, Width;
    int ColourType, BitDepth;  // as the file's header gives them
  };
  const Case cases[] = {
      {1, 5, 3, 1},   {2, 9, 3, 1},   {3, 7, 3, 2},     {4, 3, 3, 2},    {5, 11, 3, 4},
      {16, 720, 3, 4}, {17, 13, 3, 8}, {256, 320, 3, 8}, {257, 320, 2, 8},
  };
  const std::string path = TempPath("colours.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Colours) + " colours, " + std::to_string(c.Width) + " wide");
    constexpr int Height = 6;
    Frame frame{c.Width, Height, std::vector<uint32_t>(size_t(c.Width) * Height)};
    for (size_t i = 0; i < frame.Pixels.size(); ++i) {
      const uint32_t colour = uint32_t((i * 7 + i / 3) % size_t(c.Colours));
      frame.Pixels[i] = OpaqueAlpha | colour * 0x010203u;
    }
    for (int k = 0; k < c.Colours && k < int(frame.Pixels.size()); ++k) {
      frame.Pixels[size_t(k)] = OpaqueAlpha | uint32_t(k) * 0x010203u;  // every colour at least once
    }
    std::string error;
    ASSERT_TRUE(WriteFramePng(path, frame, error)) << error;
    const std::string bytes = ReadWholeFile(path);
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(int(uint8_t(bytes[25])), c.ColourType);
    EXPECT_EQ(int(uint8_t(bytes[24])), c.BitDepth);
    Frame back;
    ASSERT_TRUE(ReadFramePng(path, back, error)) << error;
    EXPECT_EQ(back.Width, c.Width);
    EXPECT_TRUE(back.Pixels == frame.Pixels);
  }
  std::remove(path.c_str());
}
