// The software renderer against the VGA's own rules: glyph cells, the ninth column, colours
// through the attribute palette and the DAC, blinking, the cursor, and the picture mode.
#include "display/Renderer.h"

#include <gtest/gtest.h>

#include <memory>

#include "display/Font.h"
#include "support/MachineFixture.h"

namespace {

// The EGA colours of the BIOS's text DAC as eight-bit RGB.
constexpr uint32_t Black = 0xFF000000;
constexpr uint32_t Blue = 0xFF0000AA;
constexpr uint32_t Brown = 0xFFAA5500;  // colour 6: DAC entry 20, the dark yellow made brown
constexpr uint32_t LightGrey = 0xFFAAAAAA;
constexpr uint32_t Yellow = 0xFFFFFF55;
constexpr uint32_t White = 0xFFFFFFFF;

constexpr uint16_t NoCursor = 0x2000;

// A text screen of blanks in light grey on black, the BIOS's text DAC, no cursor.
std::unique_ptr<DisplayState> TextState() {
  auto state = std::make_unique<DisplayState>();
  state->Mode = TextMode80x25;
  state->Dac = TextModeDac();
  for (size_t cell = 0; cell < state->Text.size(); cell += 2) {
    state->Text[cell] = ' ';
    state->Text[cell + 1] = 0x07;
  }
  state->CursorShape = NoCursor;
  return state;
}

void Put(DisplayState& state, int column, int row, uint8_t character, uint8_t attribute) {
  state.Text[size_t(row * TextColumns + column) * 2] = character;
  state.Text[size_t(row * TextColumns + column) * 2 + 1] = attribute;
}

Frame Render(const DisplayState& state) {
  Frame frame;
  RenderDisplay(state, frame);
  return frame;
}

// The colour of pixel (x, y) of the cell at (column, row).
uint32_t CellPixel(const Frame& frame, int column, int row, int x, int y) {
  return frame.At(column * CellWidth + x, row * CellHeight + y);
}

bool GlyphBit(uint8_t character, int x, int y) { return (Font8x16[character][size_t(y)] >> (7 - x)) & 1; }

}  // namespace

TEST(RendererTest, TextModeIs720By400AndPictureModeIs320By200) {
  auto state = TextState();
  Frame frame = Render(*state);
  EXPECT_EQ(frame.Width, 720);
  EXPECT_EQ(frame.Height, 400);
  state->Mode = GraphicsMode320x200;
  RenderDisplay(*state, frame);
  EXPECT_EQ(frame.Width, 320);
  EXPECT_EQ(frame.Height, 200);
  EXPECT_EQ(frame.Pixels.size(), 320u * 200u);
}

TEST(RendererTest, AGlyphCellShowsTheFontsScanLinesInItsColours) {
  auto state = TextState();
  Put(*state, 3, 2, 'A', 0x1E);  // yellow on blue
  const Frame frame = Render(*state);
  for (int y = 0; y < CellHeight; ++y) {
    for (int x = 0; x < GlyphWidth; ++x) {
      EXPECT_EQ(CellPixel(frame, 3, 2, x, y), GlyphBit('A', x, y) ? Yellow : Blue) << x << "," << y;
    }
  }
  EXPECT_EQ(CellPixel(frame, 2, 2, 8, 5), Black) << "the neighbours keep their own colours";
  EXPECT_EQ(CellPixel(frame, 4, 2, 0, 5), Black);
}

TEST(RendererTest, TheNinthColumnRepeatsTheEighthForLineGraphicsOnly) {
  // Every code on one screen, each in its own cell, in white on blue.
  auto state = TextState();
  for (int code = 0; code < GlyphCount; ++code) Put(*state, code % TextColumns, code / TextColumns, uint8_t(code), 0x1F);
  const Frame frame = Render(*state);
  for (int code = 0; code < GlyphCount; ++code) {
    const bool lineGraphic = code >= 0xC0 && code <= 0xDF;
    for (int y = 0; y < CellHeight; ++y) {
      const int column = code % TextColumns, row = code / TextColumns;
      const uint32_t expected = lineGraphic && GlyphBit(uint8_t(code), 7, y) ? White : Blue;
      ASSERT_EQ(CellPixel(frame, column, row, 8, y), expected) << std::hex << "code " << code << " line " << y;
    }
  }
  // By name: the horizontal line (its stroke on line 7) joins its neighbour; the letter's
  // ninth column stays blank, and so does the shade just below the range, whose eighth
  // column is lit.
  const int c4 = 0xC4, a = 0x41, shade = 0xB1;
  ASSERT_TRUE(GlyphBit(uint8_t(c4), 7, 7));
  EXPECT_EQ(CellPixel(frame, c4 % TextColumns, c4 / TextColumns, 8, 7), White);
  for (int y = 0; y < CellHeight; ++y) EXPECT_EQ(CellPixel(frame, a % TextColumns, a / TextColumns, 8, y), Blue) << y;
  ASSERT_TRUE(GlyphBit(uint8_t(shade), 7, 0) || GlyphBit(uint8_t(shade), 7, 1));
  for (int y = 0; y < CellHeight; ++y) EXPECT_EQ(CellPixel(frame, shade % TextColumns, shade / TextColumns, 8, y), Blue) << y;
}

TEST(RendererTest, ColoursGoThroughTheAttributePaletteAndTheDac) {
  auto state = TextState();
  Put(*state, 0, 0, 0xDB, 0x06);  // a full block in colour 6
  Put(*state, 1, 0, 0xDB, 0x01);  // and in colour 1
  EXPECT_EQ(CellPixel(Render(*state), 0, 0, 4, 8), Brown);

  state->Dac[6] = {63, 63, 63};  // DAC entry 6 is not what colour 6 shows
  EXPECT_EQ(CellPixel(Render(*state), 0, 0, 4, 8), Brown);

  state->Dac[20] = {0, 63, 0};
  state->Dac[1] = {21, 42, 63};  // a fade step writes the DAC, and the text follows
  const Frame frame = Render(*state);
  EXPECT_EQ(CellPixel(frame, 0, 0, 4, 8), 0xFF00FF00);
  EXPECT_EQ(CellPixel(frame, 1, 0, 4, 8), 0xFF55AAFF);
}

TEST(RendererTest, DacLevelsScaleToTheFullEightBitRange) {
  EXPECT_EQ(DacLevelTo8Bits(0), 0);
  EXPECT_EQ(DacLevelTo8Bits(21), 0x55);
  EXPECT_EQ(DacLevelTo8Bits(42), 0xAA);
  EXPECT_EQ(DacLevelTo8Bits(63), 0xFF);
  for (int level = 1; level < 64; ++level) {
    EXPECT_GT(DacLevelTo8Bits(uint8_t(level)), DacLevelTo8Bits(uint8_t(level - 1))) << level;
    EXPECT_NEAR(DacLevelTo8Bits(uint8_t(level)), level * 255.0 / 63.0, 1.0) << level;
  }
  EXPECT_EQ(DacLevelTo8Bits(0x40 | 21), 0x55) << "only six bits reach the DAC";
}

TEST(RendererTest, BitSevenBlinksTheCharacterOverASteadyBackground) {
  auto state = TextState();
  Put(*state, 10, 10, 0xDB, 0xF4);  // blinking red block on background 7
  state->BlinkVisible = true;
  EXPECT_EQ(CellPixel(Render(*state), 10, 10, 3, 8), 0xFFAA0000);
  state->BlinkVisible = false;
  const Frame hidden = Render(*state);
  for (int y = 0; y < CellHeight; ++y) {
    for (int x = 0; x < CellWidth; ++x) ASSERT_EQ(CellPixel(hidden, 10, 10, x, y), LightGrey) << x << "," << y;
  }
  Put(*state, 11, 10, 0xDB, 0x74);  // the same without bit 7 never blinks
  EXPECT_EQ(CellPixel(Render(*state), 11, 10, 3, 8), 0xFFAA0000);
}

TEST(RendererTest, CursorShapesBecomeTheVgaBiosScanLines) {
  struct Case {
    uint16_t Shape;
    int First, Last;  // First > Last: no cursor
  };
  const Case cases[] = {
      {0x0607, 13, 14}, {0x0A0B, 13, 14}, {0x0207, 2, 15}, {0x020B, 2, 15},  // the program's four
      {0x0007, 0, 15},  {0x0407, 8, 15},  {0x0001, 0, 1},                    // block, half, a top shape
      {0x2000, 0, -1},  {0x2607, 0, -1},                                     // bit 5 of CH hides it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Shape);
    const CursorLines lines = CursorScanLines(c.Shape);
    if (c.First > c.Last) {
      EXPECT_GT(lines.First, lines.Last);
      continue;
    }
    EXPECT_EQ(lines.First, c.First);
    EXPECT_EQ(lines.Last, c.Last);
  }
}

TEST(RendererTest, TheCursorIsDrawnInTheCellsForegroundAndBlinks) {
  auto state = TextState();
  Put(*state, 5, 7, ' ', 0x1E);
  state->CursorX = 5;
  state->CursorY = 7;
  const uint16_t shapes[] = {0x0607, 0x0A0B, 0x0207, 0x020B, 0x2000};
  for (const uint16_t shape : shapes) {
    SCOPED_TRACE(testing::Message() << std::hex << shape);
    state->CursorShape = shape;
    const CursorLines lines = CursorScanLines(shape);
    state->CursorVisible = true;
    const Frame shown = Render(*state);
    state->CursorVisible = false;
    const Frame hidden = Render(*state);
    for (int y = 0; y < CellHeight; ++y) {
      const bool lit = y >= lines.First && y <= lines.Last;
      for (int x = 0; x < CellWidth; ++x) {
        ASSERT_EQ(CellPixel(shown, 5, 7, x, y), lit ? Yellow : Blue) << x << "," << y;
        ASSERT_EQ(CellPixel(hidden, 5, 7, x, y), Blue) << x << "," << y;
      }
    }
  }
}

TEST(RendererTest, RedrawingTheChangedRowsGivesTheWholeFrame) {
  auto state = TextState();
  Put(*state, 0, 0, 'x', 0x0A);
  state->CursorX = 40;
  state->CursorY = 12;
  state->CursorShape = 0x0607;
  ChangeTracker tracker;
  Frame frame;
  RenderDisplay(*state, tracker.Update(*state), frame);

  Put(*state, 70, 3, 0xC4, 0x4E);
  Put(*state, 1, 24, 'y', 0x8C);
  state->CursorY = 20;  // the cursor leaves row 12 and reaches row 20
  const DisplayChanges changes = tracker.Update(*state);
  ASSERT_FALSE(changes.Full);
  RenderDisplay(*state, changes, frame);
  EXPECT_TRUE(frame.Pixels == Render(*state).Pixels);
}

TEST(RendererTest, PicturePixelsAreDacEntries) {
  auto state = std::make_unique<DisplayState>();
  state->Mode = GraphicsMode320x200;
  state->Dac = GraphicsModeDac();
  state->Dac[200] = {63, 0, 21};
  state->Pixels[0] = 200;
  state->Pixels[319] = 15;                // the BIOS's white
  state->Pixels[320 * 199 + 5] = 0;       // black, the last line
  const Frame frame = Render(*state);
  EXPECT_EQ(frame.At(0, 0), 0xFFFF0055);
  EXPECT_EQ(frame.At(319, 0), White);
  EXPECT_EQ(frame.At(5, 199), Black);
  state->Dac[0] = {0, 0, 63};  // the whole background follows its entry
  EXPECT_EQ(Render(*state).At(100, 100), 0xFF0000FF);
}

using RendererMachineTest = MachineTest;

TEST_F(RendererMachineTest, TheMachineRendersAsItStands) {
  Mem(TextSegment, 0) = 0xDB;
  Mem(TextSegment, 1) = 0x0E;
  const Frame frame = RenderMachine(0);
  EXPECT_EQ(frame.Width, 720);
  EXPECT_EQ(frame.At(4, 4), Yellow);
  EXPECT_EQ(frame.At(30, 4), Black);
}
