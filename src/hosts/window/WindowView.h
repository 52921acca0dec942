// The window itself: the frames of the display shown at a 4:3 aspect, as a monitor shows both
// the 720 × 400 text mode and the 320 × 200 graphics mode across the same screen area, with
// black borders when the window's shape differs.
#pragma once

#include <memory>
#include <string>

#include "display/Renderer.h"
#include "hosts/window/WindowHost.h"

constexpr const char* WindowTitle = "Zarph Magazine Issue #2";

// The 4:3 area of scale 1: the text mode's 720 columns, 540 lines.
constexpr int BaseWidth = 720;
constexpr int BaseHeight = 540;

class WindowView {
 public:
  // Initialises SDL's video and opens the window; throws std::runtime_error with SDL's reason
  // when there is no display to open it on.
  explicit WindowView(const WindowOptions& options);
  ~WindowView();
  WindowView(const WindowView&) = delete;
  WindowView& operator=(const WindowView&) = delete;

  // Takes the pixel rows [firstLine, firstLine + lineCount) of `frame` into the picture shown
  // next; a frame of another size replaces the picture whole.
  void Upload(const Frame& frame, int firstLine, int lineCount);
  // Shows the picture uploaded so far, scaled to the window: on the software path only the
  // lines uploaded since the last present.
  void Present();
  // Shows the whole picture again: the window was resized, uncovered or made full screen.
  void Refresh();
  // The renderer lost what its textures held (the driver reset them): they are made again
  // by the next upload, which must be a whole frame.
  void TexturesLost();
  void ToggleFullscreen();

  // What the window shows, read back from the renderer at the frame's own size. False when
  // the renderer cannot give it back (the window is smaller than the frame, or the driver
  // cannot read pixels back).
  bool ReadBack(Frame& frame);

  // A message box over the window, for a runtime error; returns once the user closes it.
  void ShowError(const std::string& message);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};
