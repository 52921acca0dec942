// Writing to the terminal, asking its size, and keeping other writers off it while the
// screen is drawn.
#pragma once

#include <string_view>

#include "pc/FileHandle.h"

// Writes all of `bytes`, normally in one write(); false when the terminal is gone.
bool WriteAll(int fd, std::string_view bytes);

struct TerminalSize {
  int Columns = 0, Rows = 0;
};
// The size of the terminal on `fd`; the PC's 80 × 25 when it does not say.
TerminalSize QueryTerminalSize(int fd);

// While the screen is drawn, whatever a library writes on standard error would land in the
// middle of it when standard error is the terminal too (sound systems are known to). Such
// output is held in a file and written out once the terminal is restored.
class StderrCapture {
 public:
  StderrCapture();  // captures only when standard error is a terminal
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Puts standard error back and writes out what was held; later calls do nothing.
  void Release();

 private:
  FileHandle held_;
  int saved_ = -1;
};
