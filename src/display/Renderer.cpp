#include "display/Renderer.h"

#include <algorithm>
#include <array>
#include <memory>

#include "display/Font.h"

namespace {

constexpr uint8_t ForegroundMask = 0x0F;
constexpr uint8_t BackgroundMask = 0x07;  // bits 4-6; bit 7 blinks instead
constexpr uint8_t BlinkBit = 0x80;
constexpr uint8_t FirstLineGraphic = 0xC0, LastLineGraphic = 0xDF;
constexpr uint8_t EighthColumnBit = 0x01;

// Cursor shape registers: five bits of start and end line; CH bit 5 turns the cursor off,
// and a shape with any of bits 5-7 set in either byte is taken as it is, not converted.
constexpr int CursorLineMask = 0x1F;
constexpr int CursorFlagBits = 0xE0;
constexpr int CellLastLine = CellHeight - 1;

using TextColours = std::array<uint32_t, 16>;

TextColours TextPalette(const DisplayState& state) {
  TextColours colours{};
  for (size_t c = 0; c < colours.size(); ++c) colours[c] = DacColour(state.Dac[TextColourDacEntry[c]]);
  return colours;
}

bool IsLineGraphic(uint8_t character) { return character >= FirstLineGraphic && character <= LastLineGraphic; }

// One cell's 16 scan lines as 9-bit patterns, bit 8 the leftmost pixel.
std::array<uint16_t, CellHeight> CellPattern(uint8_t character, bool glyphShown, CursorLines cursor) {
  std::array<uint16_t, CellHeight> lines{};
  const Glyph& glyph = Font8x16[character];
  const bool repeatEighth = IsLineGraphic(character);
  for (int y = 0; y < CellHeight; ++y) {
    const uint16_t bits = glyphShown ? glyph[size_t(y)] : 0;
    lines[size_t(y)] = uint16_t(bits << 1 | ((repeatEighth && (bits & EighthColumnBit)) ? 1 : 0));
    if (y >= cursor.First && y <= cursor.Last) lines[size_t(y)] = 0x1FF;
  }
  return lines;
}

void RenderTextRow(const DisplayState& state, const TextColours& colours, int row, Frame& frame) {
  const bool cursorShown = state.CursorVisible && state.CursorY == row;
  const CursorLines cursor = cursorShown ? CursorScanLines(state.CursorShape) : CursorLines{};
  uint32_t* rowPixels = &frame.Pixels[size_t(row) * CellHeight * size_t(frame.Width)];
  for (int column = 0; column < TextColumns; ++column) {
    const size_t cell = size_t(row * TextColumns + column) * 2;
    const uint8_t character = state.Text[cell];
    const uint8_t attribute = state.Text[cell + 1];
    const uint32_t foreground = colours[attribute & ForegroundMask];
    const uint32_t background = colours[(attribute >> 4) & BackgroundMask];
    const bool glyphShown = (attribute & BlinkBit) == 0 || state.BlinkVisible;
    const auto lines = CellPattern(character, glyphShown, column == state.CursorX ? cursor : CursorLines{});
    uint32_t* out = rowPixels + column * CellWidth;
    for (int y = 0; y < CellHeight; ++y, out += frame.Width) {
      const uint16_t bits = lines[size_t(y)];
      for (int x = 0; x < CellWidth; ++x) out[x] = (bits >> (CellWidth - 1 - x)) & 1 ? foreground : background;
    }
  }
}

void RenderGraphics(const DisplayState& state, Frame& frame) {
  std::array<uint32_t, DacEntries> colours{};
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = DacColour(state.Dac[i]);
  std::transform(state.Pixels.begin(), state.Pixels.end(), frame.Pixels.begin(),
                 [&colours](uint8_t pixel) { return colours[pixel]; });
}

}  // namespace

uint32_t DacColour(const DacEntry& entry) {
  return OpaqueAlpha | uint32_t(DacLevelTo8Bits(entry.Red)) << 16 | uint32_t(DacLevelTo8Bits(entry.Green)) << 8 |
         DacLevelTo8Bits(entry.Blue);
}

// A shape meant for the CGA's 8-line cell is stretched to the 16-line cell as the VGA BIOS's
// cursor emulation does: an underline shape (start within two lines of the end) becomes the
// two lines 13-14, a taller one reaches down to the last line (from line 8 when it started
// below line 2, giving the half block), and a shape ending above line 4 is left as given.
CursorLines CursorScanLines(uint16_t shape) {
  if (!CursorVisible(shape)) return {};
  const int high = shape >> 8, low = shape & 0xFF;
  int first = high & CursorLineMask, last = low & CursorLineMask;
  if (((high | low) & CursorFlagBits) == 0) {
    if (last < first) {
      // Start below the end: the VGA would show nothing; the BIOS makes it run to the bottom.
      if (last != 0) first = last, last = CellLastLine;
    } else if (last > 3) {
      if (first + 2 < last) {
        if (first > 2) first = CellHeight / 2;
        last = CellLastLine;
      } else {
        first = first - last + CellLastLine - 1;
        last = CellLastLine - 1;
      }
    }
  }
  return {first, std::min(last, CellLastLine)};
}

void RenderDisplay(const DisplayState& state, const DisplayChanges& changes, Frame& frame) {
  const bool text = state.Mode != GraphicsMode320x200;
  const int width = text ? TextFrameWidth : GraphicsFrameWidth;
  const int height = text ? TextFrameHeight : GraphicsFrameHeight;
  bool full = changes.Full;
  if (frame.Width != width || frame.Height != height) {
    frame.Width = width;
    frame.Height = height;
    frame.Pixels.assign(size_t(width) * size_t(height), OpaqueAlpha);
    full = true;
  }
  if (!text) {
    if (full || changes.Any) RenderGraphics(state, frame);
    return;
  }
  const TextColours colours = TextPalette(state);
  for (int row = 0; row < TextRows; ++row) {
    if (full || changes.Rows.test(size_t(row))) RenderTextRow(state, colours, row, frame);
  }
}

void RenderDisplay(const DisplayState& state, Frame& frame) {
  DisplayChanges all;
  all.Any = all.Full = true;
  RenderDisplay(state, all, frame);
}

Frame RenderMachine(int64_t ns) {
  const auto state = std::make_unique<DisplayState>();  // large: the picture memory
  CaptureDisplay(*state, ns);
  Frame frame;
  RenderDisplay(*state, frame);
  return frame;
}
