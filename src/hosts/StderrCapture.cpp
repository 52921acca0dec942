/*
 * Points standard error's descriptor at a temporary file until Release, with saved_ at -1 whenever
 * no capture is in force.
 */
#include "hosts/StderrCapture.h"

#include <unistd.h>

#include <string>

#include "pc/Diagnostics.h"

namespace {

// A library that wrote more than this while it was held said nothing new past it.
constexpr size_t MaxHeldBytes = 256 * 1024;

}  // namespace

StderrCapture::StderrCapture() {
  held_.reset(std::tmpfile());
  if (!held_) return;
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  if (saved_ < 0 || dup2(fileno(held_.get()), STDERR_FILENO) < 0) {
    if (saved_ >= 0) close(saved_);
    saved_ = -1;
    held_.reset();
  }
}

StderrCapture::~StderrCapture() { Release(); }

void StderrCapture::Release() {
  if (saved_ < 0) return;
  // Text still buffered must reach the file before the descriptor is switched back.
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  saved_ = -1;
  const int fd = fileno(held_.get());
  std::string text;
  char buffer[4096];
  ssize_t length = 0;
  // Writing moved the file's own offset to the end, so pread is given one, starting from 0.
  for (off_t at = 0; text.size() < MaxHeldBytes && (length = pread(fd, buffer, sizeof buffer, at)) > 0;
       at += length) {
    text.append(buffer, size_t(length));
  }
  held_.reset();
  if (!text.empty()) ReportDiagnostic(text);
}
