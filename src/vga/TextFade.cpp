// Each step writes the 64 entries one by one, an index write and three data bytes each, and
// the pace comes from a fixed delay per step, not from the retrace.
#include "vga/TextFade.h"

#include "pc/Platform.h"

std::array<std::array<uint8_t, 3>, TextFadeEntries> SavedTextColours{};

namespace {

constexpr uint8_t FullLevel = TextFadeLevels - 1;

}  // namespace

void ReadDacEntry(uint8_t entry, uint8_t& red, uint8_t& green, uint8_t& blue) {
  PortOut(DacReadIndexPort, entry);
  red = PortIn(DacDataPort);
  green = PortIn(DacDataPort);
  blue = PortIn(DacDataPort);
}

void WriteDacEntry(uint8_t entry, uint8_t red, uint8_t green, uint8_t blue) {
  PortOut(DacWriteIndexPort, entry);
  PortOut(DacDataPort, red);
  PortOut(DacDataPort, green);
  PortOut(DacDataPort, blue);
}

void SetTextLevel(uint8_t level) {
  for (int i = 0; i < TextFadeEntries; ++i) {
    const auto& saved = SavedTextColours[i];
    auto scaled = [level](uint8_t value) { return uint8_t(uint16_t(value) * level / FullLevel); };
    WriteDacEntry(uint8_t(i), scaled(saved[0]), scaled(saved[1]), scaled(saved[2]));
  }
}

void FadeTextOut() {
  for (int i = 0; i < TextFadeEntries; ++i) {
    auto& saved = SavedTextColours[i];
    ReadDacEntry(uint8_t(i), saved[0], saved[1], saved[2]);
  }
  for (int level = FullLevel; level >= 0; --level) {
    SetTextLevel(uint8_t(level));
    DelayMs(TextFadeStepDelayMs);
  }
}

void FadeTextIn() {
  for (int level = 0; level <= FullLevel; ++level) {
    SetTextLevel(uint8_t(level));
    DelayMs(TextFadeStepDelayMs);
  }
}
