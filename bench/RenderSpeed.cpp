// How long the software renderer takes for one whole frame of each mode, and for the rows a
// typical menu redraw changes.
#include <chrono>
#include <cstdio>
#include <memory>

#include "platform/Renderer.h"

namespace {

constexpr int Rounds = 2000;

// Gives the mean time of one render with the given changes. The first, untimed call draws the
// whole display, so the timed calls update a frame that already holds the picture.
double MicrosecondsPerFrame(const DisplayState& state, const DisplayChanges& changes) {
  Frame frame;
  RenderDisplay(state, frame);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < Rounds; ++i) RenderDisplay(state, changes, frame);
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / Rounds;
}

}  // namespace

int main() {
  auto state = std::make_unique<DisplayState>();
  state->Dac = TextModeDac();
  for (size_t cell = 0; cell < state->Text.size(); cell += 2) {
    // Characters run through all 256 codes and start again, while attributes advance more slowly:
    // cell = 14 holds character 7 with attribute 2.
    state->Text[cell] = uint8_t(cell / 2);
    state->Text[cell + 1] = uint8_t(cell / 7);
  }
  DisplayChanges full;
  full.Any = full.Full = true;
  DisplayChanges threeRows;
  threeRows.Any = true;
  threeRows.Rows.set(5).set(6).set(7);
  std::printf("text frame, whole:      %7.1f us\n", MicrosecondsPerFrame(*state, full));
  std::printf("text frame, three rows: %7.1f us\n", MicrosecondsPerFrame(*state, threeRows));
  state->Mode = GraphicsMode320x200;
  state->Dac = GraphicsModeDac();
  // Seven shares no factor with 256, so any 256 pixels in a row use every palette entry once.
  for (size_t i = 0; i < state->Pixels.size(); ++i) state->Pixels[i] = uint8_t(i * 7);
  std::printf("picture frame, whole:   %7.1f us\n", MicrosecondsPerFrame(*state, full));
  return 0;
}
