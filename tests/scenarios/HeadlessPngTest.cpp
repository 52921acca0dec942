// The headless host's pictures: --png at the end and dump:NAME beside each dump, showing the
// state the dump describes, in the mode's own size.
#include <gtest/gtest.h>

#include <sstream>

#include "texttables/Cp437.h"
#include "display/Png.h"
#include "pc/Font8x8.h"
#include "support/RunZarph.h"
#include "support/IssueFiles.h"

namespace {

// Finds a field by its name at the very start of a line, first match winning, and returns what
// follows the one space: "mode" on the line "mode 03" gives "03". An absent field gives an empty
// string, which the std::stoul and std::stoll calls below answer by throwing.
std::string Field(const std::string& dump, const std::string& name) {
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name + " ", 0) == 0) return line.substr(name.size() + 1);
  }
  return "";
}

// The text-mode display a screen dump describes.
std::unique_ptr<DisplayState> StateOfDump(const std::string& dump) {
  auto state = std::make_unique<DisplayState>();
  std::istringstream dac(Field(dump, "dac"));
  for (int i = 0; i < TextDacEntries; ++i) {
    std::string rgb;
    dac >> rgb;
    // Each entry is one hexadecimal word, red in the top byte: "FFAA00" becomes 255, 170, 0.
    const unsigned long value = std::stoul(rgb, nullptr, 16);
    state->Dac[size_t(i)] = {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
  }
  std::istringstream cursor(Field(dump, "cursor"));
  std::string shape;
  cursor >> state->CursorX >> state->CursorY >> shape;
  // The dump counts cursor positions from 1, the display state from 0.
  state->CursorX -= 1;
  state->CursorY -= 1;
  state->CursorShape = uint16_t(std::stoul(shape, nullptr, 16));
  // The blink phases come from the dump's time in milliseconds, turned into a frame number. Both
  // are visible in the even half-periods, counted from frame 0, each with its own length.
  const int64_t frame = FrameAt(std::stoll(Field(dump, "time")) * NsPerMs);
  state->BlinkVisible = (frame / CharacterBlinkFrames) % 2 == 0;
  state->CursorVisible = (frame / CursorBlinkFrames) % 2 == 0;
  std::istringstream in(dump);
  std::string line;
  // Consumes the "text" heading too, so the next line read is the first row.
  while (std::getline(in, line) && line != "text") {
  }
  for (int row = 0; row < TextRows && std::getline(in, line); ++row) {
    std::string codes, error;
    EXPECT_TRUE(Utf8ToCp437(line, codes, error)) << error;
    // Characters take the even bytes and attributes the odd ones: with 80 columns, row 1 column 2
    // lies at bytes 164 and 165. The row must convert to at least TextColumns codes.
    for (int column = 0; column < TextColumns; ++column) state->Text[size_t(row * TextColumns + column) * 2] = uint8_t(codes[size_t(column)]);
  }
  std::getline(in, line);  // "attributes"
  for (int row = 0; row < TextRows && std::getline(in, line); ++row) {
    for (int column = 0; column < TextColumns; ++column) {
      // Two hexadecimal digits per cell with nothing between them, so column 3 is read from
      // characters 6 and 7.
      state->Text[size_t(row * TextColumns + column) * 2 + 1] = uint8_t(std::stoul(line.substr(size_t(column) * 2, 2), nullptr, 16));
    }
  }
  return state;
}

Frame ReadPicture(const std::string& path) {
  Frame frame;
  std::string error;
  // EXPECT, because a gtest ASSERT cannot be used in a function that returns a value; callers that
  // index pixels check the size first.
  EXPECT_TRUE(ReadFramePng(path, frame, error)) << error;
  return frame;
}

}  // namespace

TEST(HeadlessPngTest, EachDumpHasAPictureOfTheStateItDescribes) {
  ScratchIssue issue;
  const ZarphRun run = issue.Run({"--keys", "j +5000 dump:menu <Right> dump:articles <Esc>"});
  for (const char* name : {"menu", "articles"}) {
    SCOPED_TRACE(name);
    const std::string dump = ReadWholeFile(run.DumpDirectory + "/" + name + ".txt");
    ASSERT_EQ(Field(dump, "mode"), "03");
    Frame expected;
    // Both sides are drawn from display states, so this proves that picture and dump agree, not
    // that the drawing itself is right.
    RenderDisplay(*StateOfDump(dump), expected);
    const Frame picture = ReadPicture(run.DumpDirectory + "/" + name + ".png");
    EXPECT_EQ(picture.Width, 720);
    EXPECT_EQ(picture.Height, 400);
    EXPECT_TRUE(picture.Pixels == expected.Pixels);
  }
}

TEST(HeadlessPngTest, TheFinalPictureIsTheFrameTheRunEndedOn) {
  ScratchIssue issue;
  std::string frames = PictureFrames(1);
  for (int x = 0; x < 320; ++x) frames[size_t(x)] = char(x & 0xFF);  // the first line: every entry
  issue.Put(PictureFileName, frames);
  issue.Put(PaletteFileName, PaletteFile());
  const std::string png = issue.Directory() + "/final.png";
  const ZarphRun run = issue.Run({"--png", png, "--keys", "j +5000 <Right> <Right> <Right> <Enter> +2000"});
  ASSERT_EQ(run.ExitCode, 125) << run.Stderr;
  const Frame picture = ReadPicture(png);
  ASSERT_EQ(picture.Width, 320);
  ASSERT_EQ(picture.Height, 200);
  // The palette file's entry i is (i % 64, (i / 4) % 64, 63 - i % 64), faded fully in.
  auto eight = [](int level) { return uint32_t(level * 255 / 63); };
  for (int x = 0; x < 256; ++x) {
    // Entry 70 is (6, 17, 57) in six bits, which scales with truncation to (24, 68, 230), so the
    // pixel is 0xFF1844E6.
    const uint32_t expected = 0xFF000000 | eight(x % 64) << 16 | eight((x / 4) % 64) << 8 | eight(63 - x % 64);
    ASSERT_EQ(picture.At(x, 0), expected) << "entry " << x;
  }
  EXPECT_EQ(picture.At(0, 1), picture.At(0, 199)) << "the rest of the frame is entry 1";
}

TEST(HeadlessPngTest, ARuntimeErrorInThePictureModeIsWrittenOnTheGraphicsScreen) {
  ScratchIssue issue;  // no ZARPH.VDF: the gallery's open fails while mode 13h is shown
  // Without a palette the gallery ends quietly, and there would be no report to look for.
  issue.Put(PaletteFileName, PaletteFile());
  const std::string png = issue.Directory() + "/final.png";
  const ZarphRun run = issue.Run({"--png", png, "--keys", "j +5000 <Right> <Right> <Right> <Enter> +2000"});
  ASSERT_EQ(run.ExitCode, 2) << run.Stderr;
  ASSERT_EQ(Field(run.Dump, "mode"), "13");
  const Frame picture = ReadPicture(png);
  ASSERT_EQ(picture.Width, 320);
  ASSERT_EQ(picture.Height, 200);
  // As the BIOS writes it in mode 13h: 8 x 8 glyphs from the top left in colour 15, white in
  // the default palette the picture mode starts with, on the cleared screen.
  const std::string report = "Runtime error 2 at open ZARPH.VDF.";
  // Counted rather than asserted per pixel, so a wrong screen gives one failure instead of
  // thousands.
  int wrong = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const size_t cell = size_t(x / 8);
      // The tests on y and cell come first to keep both indexes in range. Bit 0x80 is a glyph's
      // leftmost pixel: x = 10 is cell 1, mask 0x20. The 34 characters fill 272 of the 320 pixels,
      // so the report stays on one row.
      const bool lit = y < 8 && cell < report.size() && (Font8x8[uint8_t(report[cell])][size_t(y)] & (0x80 >> (x % 8))) != 0;
      wrong += picture.At(x, y) != (lit ? 0xFFFFFFFFu : 0xFF000000u);
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels unlike the report drawn from the 8 x 8 glyphs";
}
