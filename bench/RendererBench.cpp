// Frames a second from the software renderer that the window, its screenshots and the
// headless PNG files share: a whole text frame (720 x 400), the three rows a menu redraw
// changes, and a whole mode 13h frame (320 x 200).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/Bench.h"
#include "display/Renderer.h"

namespace {

// Every character and attribute somewhere on the screen, so no glyph or colour is spared.
std::unique_ptr<DisplayState> TextScreenOfEverything() {
  auto state = std::make_unique<DisplayState>();
  state->Dac = TextModeDac();
  for (size_t cell = 0; cell < state->Text.size(); cell += 2) {
    state->Text[cell] = uint8_t(cell / 2);
    state->Text[cell + 1] = uint8_t(cell / 7);
  }
  return state;
}

std::unique_ptr<DisplayState> PictureOfEveryEntry() {
  auto state = std::make_unique<DisplayState>();
  state->Mode = GraphicsMode320x200;
  state->Dac = GraphicsModeDac();
  for (size_t i = 0; i < state->Pixels.size(); ++i) state->Pixels[i] = uint8_t(i * 7);
  return state;
}

void Render(benchmark::State& state, const DisplayState& display, const DisplayChanges& changes) {
  Frame frame;
  RenderDisplay(display, frame);
  for (auto _ : state) {
    RenderDisplay(display, changes, frame);
    benchmark::DoNotOptimize(frame.Pixels.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.SetLabel("items = frames");
}

}  // namespace

void RegisterRendererBenchmarks() {
  DisplayChanges full;
  full.Any = full.Full = true;
  DisplayChanges threeRows;
  threeRows.Any = true;
  threeRows.Rows.set(5).set(6).set(7);
  std::shared_ptr<const DisplayState> text = TextScreenOfEverything();
  std::shared_ptr<const DisplayState> picture = PictureOfEveryEntry();
  benchmark::RegisterBenchmark("render/text/whole frame",
                               [=](benchmark::State& state) { Render(state, *text, full); });
  benchmark::RegisterBenchmark("render/text/three rows",
                               [=](benchmark::State& state) { Render(state, *text, threeRows); });
  benchmark::RegisterBenchmark("render/mode13h/whole frame",
                               [=](benchmark::State& state) { Render(state, *picture, full); });
}
