#include "issuelib/ScreenPictures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "issuelib/PngFiles.h"
#include "support/MachineFixture.h"

class ScreenPicturesTest : public MachineTest {};

// The show hides the cursor, so the picture of a screen shows none: the cell it stands in
// after the last line end (column 1, row 2 here) stays black.
TEST_F(ScreenPicturesTest, AScreensPictureHasNoCursor) {
  constexpr int CellWidth = 9, CellHeight = 16;
  ContentRecord record;
  record.Lines[0] = "\x1b[2J";
  record.LineCount = 1;
  const std::string path = "/tmp/zarph-screen-picture-" + std::to_string(getpid()) + ".png";
  std::string error;
  std::string bytes;
  ASSERT_TRUE(ScreenPicturePng(record, bytes, error)) << error;
  std::ofstream(path, std::ios::binary) << bytes;
  PngPicture png;
  ASSERT_TRUE(ReadPng(path, png, error)) << error;
  std::remove(path.c_str());
  int lit = 0;
  for (int y = CellHeight; y < 2 * CellHeight; ++y) {
    for (int x = 0; x < CellWidth; ++x) {
      const auto& rgb = png.Rgb[size_t(y * png.Width + x)];
      lit += rgb[0] + rgb[1] + rgb[2] > 0;
    }
  }
  EXPECT_EQ(lit, 0);
}
