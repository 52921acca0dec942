// Whatever a library writes on standard error while a host holds the screen would land in
// the middle of it (the terminal host draws on the terminal standard error usually is), or
// ahead of the program's own messages (the window's display libraries, while the window
// opens). Such output is held in a file and kept as diagnostics (pc/Diagnostics.h), shown
// only when the user asks for them.
#pragma once

#include "pc/FileHandle.h"

class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Puts standard error back and keeps what was held; later calls do nothing.
  void Release();

 private:
  FileHandle held_;
  int saved_ = -1;
};
