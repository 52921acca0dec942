// The exit logo's decoder, and one frame of each fade: a picture's palette scaled and written
// through the DAC's ports (the work between two retraces), and a text fade level set.
#include <benchmark/benchmark.h>

#include <array>

#include "bench/Bench.h"
#include "support/ScratchMachine.h"
#include "screens/Screens.h"
#include "vga/TextFade.h"
#include "vga/Vga.h"

namespace {

// A character byte and an attribute byte for each cell: 80 x 25 x 2 = 4000.
constexpr size_t TextScreenBytes = TextColumns * TextRows * 2;
constexpr uint16_t PictureFadeSteps = 25;  // the gallery's
constexpr uint8_t TextFadeLevels = 64;

void DecodeExitLogo(benchmark::State& state) {
  std::array<uint8_t, TextScreenBytes> screen{};
  for (auto _ : state) {
    DecodeCrunchedScreen(ExitLogo, ExitLogoSize, screen.data());
    benchmark::DoNotOptimize(screen.data());
  }
  // The rate counts the crunched bytes read, not the screen bytes written.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ExitLogoSize));
}

void PictureFadeFrame(benchmark::State& state) {
  ScratchMachine::Get().Reset();
  EnterGraphicsMode(1);
  Palette target;
  // VGA DAC components have six bits, so the target keeps to 0 to 63.
  for (size_t i = 0; i < target.size(); ++i) target[i] = uint8_t(i % 64);
  Palette work{};
  uint16_t step = 0;
  for (auto _ : state) {
    ScalePalette(work, target, step, PictureFadeSteps);
    WritePalette(work);
    // Steps run from 0 to 25, both ends included, then start again: (25 + 1) % 26 = 0. The rate is
    // thus a mean over whole fades.
    step = uint16_t((step + 1) % (PictureFadeSteps + 1));
  }
  LeaveGraphicsMode();
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.SetLabel("items = frames");
}

void TextFadeFrame(benchmark::State& state) {
  ScratchMachine::Get().Reset();
  // Fills the saved colours from the DAC as the reset left it, ahead of the loop so that these
  // reads are not timed.
  for (int i = 0; i < TextFadeEntries; ++i) {
    ReadDacEntry(uint8_t(i), SavedTextColours[i][0], SavedTextColours[i][1], SavedTextColours[i][2]);
  }
  uint8_t level = 0;
  for (auto _ : state) {
    SetTextLevel(level);
    // Levels go from 0 to 63 and wrap, so 64 itself is never set.
    level = uint8_t((level + 1) % TextFadeLevels);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.SetLabel("items = frames");
}

}  // namespace

void RegisterScreenBenchmarks() {
  benchmark::RegisterBenchmark("screen/exit logo decode", DecodeExitLogo);
  benchmark::RegisterBenchmark("fade/picture frame", PictureFadeFrame);
  benchmark::RegisterBenchmark("fade/text frame", TextFadeFrame);
}
