// Mode 13h, the picture pages and the palette.
//
// The DAC takes a whole palette as one index write followed by 768 data bytes, red, green,
// blue per entry; it moves to the next entry by itself after each third byte. A fade writes
// one palette per frame right after the vertical retrace begins, so the colours change
// while the beam is out of sight.
#include "vga/Vga.h"

#include <algorithm>
#include <cstring>

#include "vga/PictureLoader.h"
#include "vga/TextFade.h"

uint8_t SavedVideoMode = TextMode80x25;
std::array<FarPointer, MaxPages + 1> PageTable{};
uint16_t PageCount = 1;
FarPointer DrawTarget{GraphicsSegment, 0};
Palette WorkPalette{};

namespace {

// The heap blocks behind pages 2 to 8.
std::array<HeapBlock, MaxPages + 1> PageBlocks;

constexpr uint16_t SetDacBlockFunction = 0x1012;  // int 10h AX: set a block of DAC registers

// The sixteen text colours, built from the levels 0, 21, 42 and 63.
constexpr uint8_t TextColours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

// 16 groups of 16: group 0 the text colours; each later group starts with a grey (0 for
// group 1, 4 x g up to group 14, white for group 15) and goes on with the text colours 1 to
// 15 in a shade of their own: groups 1 to 7 darker in steps of an eighth, groups 8 to 15
// lighter, a ninth of the way to white per group.
constexpr Palette MakeDefaultPalette() {
  Palette p{};
  for (int g = 0; g < 16; ++g) {
    for (int c = 0; c < 16; ++c) {
      for (int k = 0; k < 3; ++k) {
        const int base = TextColours[c][k];
        int value = base;
        if (g > 0 && c == 0) {
          value = g == 1 ? 0 : g == 15 ? 63 : 4 * g;
        } else if (g >= 1 && g <= 7) {
          value = base * g / 8;
        } else if (g >= 8) {
          value = base + (63 - base) * (g - 7) / 9;
        }
        p[(g * 16 + c) * 3 + k] = uint8_t(value);
      }
    }
  }
  return p;
}

uint8_t* PagePointer(uint8_t page) { return MemBlock(PageTable[page], PageBytes); }

bool ValidPage(uint8_t page) { return page >= 1 && page <= MaxPages && PageTable[page].Segment != 0; }

}  // namespace

constinit const Palette DefaultPalette = MakeDefaultPalette();

void VgaInit() { WorkPalette.fill(0); }

void ResetVgaState() {
  SavedVideoMode = TextMode80x25;
  PageTable = {};
  PageCount = 1;
  DrawTarget = {GraphicsSegment, 0};
  WorkPalette = {};
  for (HeapBlock& block : PageBlocks) block = HeapBlock();  // a new heap's: only forgotten
  PicturePalette = {};
  PendingRun = 0;
  OutputOffset = 0;
  SavedTextColours = {};
}

namespace {
const bool ResetAtPowerOn = AtPowerOn(ResetVgaState);
}  // namespace

void EnterGraphicsMode(uint8_t pageCount) {
  // Outside 1 to 8 is no valid request; keep to the table rather than run off its end.
  const uint8_t count = std::clamp<uint8_t>(pageCount, 1, MaxPages);
  PageTable.fill({});
  PageTable[1] = {GraphicsSegment, 0};
  DrawTarget = {GraphicsSegment, 0};
  for (int i = 2; i <= count; ++i) {
    PageBlocks[i] = HeapBlock(PageBytes);
    PageTable[i] = PageBlocks[i].Address();
  }
  PageCount = count;
  SavedVideoMode = Mem(BiosDataSegment, BiosVideoModeOffset);
  Registers r;
  r.AX = GraphicsMode320x200;
  CallInterrupt(VideoInterrupt, r);
  SetDefaultPalette();
  for (int i = 2; i <= count; ++i) CopyPage(1, uint8_t(i));
}

void LeaveGraphicsMode() {
  for (int i = 2; i <= PageCount; ++i) {
    PageBlocks[i].Release();
    PageTable[i] = {};
  }
  PageCount = 1;
  Registers r;
  r.AX = SavedVideoMode;
  CallInterrupt(VideoInterrupt, r);
}

void CopyPage(uint8_t from, uint8_t to) {
  if (!ValidPage(from) || !ValidPage(to) || from == to) return;
  std::memcpy(PagePointer(to), PagePointer(from), PageBytes);
}

void SetDefaultPalette() {
  const FarPointer table = ProgramData(DefaultPalette.data(), DefaultPalette.size());
  Registers r;
  r.AX = SetDacBlockFunction;
  r.BX = 0;
  r.CX = PaletteEntries;
  r.ES = table.Segment;
  r.DX = table.Offset;
  CallInterrupt(VideoInterrupt, r);
}

void ReadPalette(Palette& palette) {
  PortOut(DacReadIndexPort, 0);
  for (uint8_t& value : palette) value = PortIn(DacDataPort);
}

void WritePalette(const Palette& palette) {
  PortOut(DacWriteIndexPort, 0);
  PortOutString(DacDataPort, palette.data(), palette.size());
}

void WaitForRetrace() {
  // Let a retrace already under way pass, so that each frame gets exactly one step.
  while (PortIn(InputStatusPort) & RetraceBit) {
  }
  while (!(PortIn(InputStatusPort) & RetraceBit)) {
  }
}

void ScalePalette(Palette& work, const Palette& target, uint16_t step, uint16_t steps) {
  // value * step / steps for every byte with one division for the whole palette: the ratio
  // as a fixed-point factor of 24 fraction bits, rounded up. The rounding adds less than
  // value * steps / 2^24 of 1 / steps to a quotient, and a quotient's fraction lacks at
  // least 1 / steps of a whole; for a byte and step counts of 16 bits that is below 1, so
  // the truncated quotient is exact.
  // The bytes go eight to a load and a store.
  constexpr int ScaleFractionBits = 24;
  static_assert(PaletteBytes % sizeof(uint64_t) == 0);
  const uint64_t factor = ((uint64_t(step) << ScaleFractionBits) + steps - 1) / steps;
  for (size_t k = 0; k < PaletteBytes; k += sizeof(uint64_t)) {
    uint64_t values, scaled = 0;
    std::memcpy(&values, target.data() + k, sizeof values);
    for (int bit = 0; bit < 64; bit += 8) {
      scaled |= uint64_t(uint8_t(((values >> bit & 0xFF) * factor) >> ScaleFractionBits)) << bit;
    }
    std::memcpy(work.data() + k, &scaled, sizeof scaled);
  }
}

void FadePaletteIn(int16_t steps, Palette& work, const Palette& target) {
  const uint16_t count = uint16_t(std::max<int16_t>(steps, 1));  // no fade has fewer steps
  for (uint16_t i = 0; i <= count; ++i) {
    ScalePalette(work, target, i, count);
    WaitForRetrace();
    WritePalette(work);
  }
}

void FadePaletteOut(int16_t steps, Palette& work, const Palette& source) {
  const uint16_t count = uint16_t(std::max<int16_t>(steps, 1));
  for (int i = count; i >= 0; --i) {
    ScalePalette(work, source, uint16_t(i), count);
    WaitForRetrace();
    WritePalette(work);
  }
}

uint16_t LoadPaletteFile(std::string_view name, Palette& palette, uint16_t count) {
  DataFile file;
  if (const int status = file.Open(name); status != IoOk) return uint16_t(status);
  // The byte count is 16-bit arithmetic; the buffer holds one palette and no more.
  const uint16_t wanted = uint16_t(count * 3);
  const uint32_t fits = std::min<uint32_t>(wanted, PaletteBytes);
  uint32_t got = 0;
  int status = file.ReadSome(palette.data(), fits, got);
  if (status == IoOk && got < wanted) status = IoReadError;
  const int closed = file.Close();
  return uint16_t(status != IoOk ? status : closed);
}
