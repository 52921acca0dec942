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
