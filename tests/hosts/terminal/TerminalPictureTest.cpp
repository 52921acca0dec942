// Mode 13h in the terminal: half-block cells, scaled to fill the terminal at 4:3, in the
// DAC's colours.
#include <gtest/gtest.h>

#include "hosts/terminal/TerminalFrame.h"
#include "support/TerminalModel.h"

namespace {

constexpr int Width = 320, Height = 200;

// Every pixel holds the same palette index, so a test can recolour the whole picture through one
// DAC entry.
DisplayState Picture(uint8_t fill) {
  DisplayState state;
  state.Mode = GraphicsMode320x200;
  state.Dac = GraphicsModeDac();
  state.Pixels.fill(fill);
  return state;
}

// The edges start inverted so that the first lit pixel sets all four. If nothing is lit, Right
// stays at -1, which the fade test relies on.
struct Box {
  int Left = INT32_MAX, Top = INT32_MAX, Right = -1, Bottom = -1;  // half-cell pixels, inclusive
};

// Where the picture's pixels are not black, in half-cell pixels.
Box LitBox(const TerminalFrame& frame) {
  Box box;
  for (int row = 0; row < frame.Rows; ++row) {
    for (int column = 0; column < frame.Columns; ++column) {
      const TerminalCell& cell = frame.At(column, row);
      // A half block paints the upper pixel in the foreground and leaves the lower one in the
      // background. Any other cell counts as background in both halves.
      const Rgb halves[2] = {cell.Code == UpperHalfBlock ? cell.Foreground : cell.Background, cell.Background};
      for (int half = 0; half < 2; ++half) {
        // Black picture pixels look the same as the margin, so measuring the picture's size needs
        // a fill that is not black.
        if (halves[half] == Rgb{}) continue;
        box.Left = std::min(box.Left, column), box.Right = std::max(box.Right, column);
        box.Top = std::min(box.Top, row * 2 + half), box.Bottom = std::max(box.Bottom, row * 2 + half);
      }
    }
  }
  return box;
}

}  // namespace

// The tighter side decides the size. 80 x 25 cells are 50 pixels high, and 50 * 4/3 gives 66
// across; at 80 x 60 the width limits it, and 80 * 3/4 gives 60 down.
TEST(TerminalPicture, ThePictureFillsTheTerminalAtFourToThreeAndIsCentred) {
  const struct {
    int Columns, Rows;
    int PictureWidth, PictureHeight;  // in half-cell pixels
  } cases[] = {{80, 25, 66, 50}, {80, 60, 80, 60}, {200, 50, 133, 100}, {133, 50, 133, 100}, {81, 25, 66, 50}};
  for (const auto& c : cases) {
    const TerminalFrame frame = ComposeFrame(Picture(15), c.Columns, c.Rows);  // all white
    const Box box = LitBox(frame);
    const std::string size = std::to_string(c.Columns) + " x " + std::to_string(c.Rows);
    EXPECT_EQ(box.Right - box.Left + 1, c.PictureWidth) << size;
    EXPECT_EQ(box.Bottom - box.Top + 1, c.PictureHeight) << size;
    // An odd remainder cannot be split evenly: 81 columns less 66 leave 15, so the margins are 7
    // and 8.
    EXPECT_LE(std::abs(box.Left - (c.Columns - 1 - box.Right)), 1) << size << ": centred across";
    EXPECT_LE(std::abs(box.Top - (c.Rows * 2 - 1 - box.Bottom)), 1) << size << ": centred down";
    EXPECT_FALSE(frame.Cursor.Shown);
  }
}

TEST(TerminalPicture, EachCellShowsItsUpperAndLowerPixelInTheDacsColours) {
  DisplayState state = Picture(1);
  for (int y = Height / 2; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) state.Pixels[size_t(y * Width + x)] = 2;
  }
  // DAC components have six bits, so 63 is full intensity; RgbOf turns them into the colours that
  // cells carry.
  state.Dac[1] = {63, 0, 0};
  state.Dac[2] = {0, 0, 21};
  const TerminalFrame frame = ComposeFrame(state, 80, 25);  // 50 pixel rows: 25 of each colour
  // The colour changes at pixel row 25, the lower half of cell row 12, so this one cell must show
  // both colours.
  const TerminalCell& seam = frame.At(40, 12);               // pixel rows 24 and 25
  EXPECT_EQ(seam.Code, UpperHalfBlock);
  EXPECT_EQ(seam.Foreground, RgbOf({63, 0, 0}));
  EXPECT_EQ(seam.Background, RgbOf({0, 0, 21}));
  EXPECT_EQ(frame.At(40, 3).Background, RgbOf({63, 0, 0})) << "one colour: a space over it";
  EXPECT_EQ(frame.At(40, 3).Code, ' ');
  // A picture 66 wide in 80 columns leaves 7 on each side, so column 0 lies outside it.
  EXPECT_EQ(frame.At(0, 12).Background, Rgb{}) << "black beside the picture";
  EXPECT_FALSE(frame.At(0, 12).TerminalColours);
}

TEST(TerminalPicture, ScaledPixelsAverageThePixelsTheyCover) {
  DisplayState state = Picture(0);
  // The width is even, so an index's parity is also its column's parity, and the stripes run
  // straight down.
  for (size_t i = 0; i < state.Pixels.size(); ++i) state.Pixels[i] = (i % 2) ? 15 : 0;  // black and white columns
  const TerminalFrame frame = ComposeFrame(state, 80, 25);
  const Rgb grey = frame.At(40, 10).Background;
  // Some 4.85 source columns fall on each pixel. Five columns hold two or three white ones,
  // averaging 102 or 153, hence the wide tolerance; picking a single column would give black or
  // white.
  EXPECT_NEAR(grey.Red, 128, 30) << "a fine pattern shows as its average";
  EXPECT_EQ(grey.Red, grey.Green);
  EXPECT_EQ(grey.Green, grey.Blue);
}

TEST(TerminalPicture, ADacFadeChangesEveryCellAndReachesBlack) {
  DisplayState state = Picture(40);
  TerminalFrame shown = ComposeFrame(state, 80, 25);
  TerminalModel model(80, 25);
  model.CursorVisible = false;
  std::string problem;
  ASSERT_TRUE(model.Apply(FrameUpdate(BlankFrame(80, 25), shown, ColourDepth::TrueColour), problem)) << problem;
  // Three steps, with red at 62, 31 and 0 and blue at 31, 15 and 0. The pixels stay as they are,
  // so the DAC alone has to change the cells.
  for (int level = 62; level >= 0; level -= 31) {
    state.Dac[40] = {uint8_t(level), 0, uint8_t(level / 2)};
    const TerminalFrame next = ComposeFrame(state, 80, 25);
    ASSERT_TRUE(model.Apply(FrameUpdate(shown, next, ColourDepth::TrueColour), problem)) << problem;
    ASSERT_TRUE(ModelShows(model, next, ColourDepth::TrueColour, problem)) << problem;
    // The next update is worked out against this frame, so it has to match what the model already
    // shows.
    shown = next;
  }
  EXPECT_EQ(LitBox(shown).Right, -1) << "all black at the end";
}
