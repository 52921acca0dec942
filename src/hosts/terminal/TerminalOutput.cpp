#include "hosts/terminal/TerminalOutput.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "pc/Platform.h"

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(size_t(written));
    } else if (written < 0 && errno == EAGAIN) {
      pollfd ready = {fd, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else if (written < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

TerminalSize QueryTerminalSize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {TextColumns, TextRows};
  return {size.ws_col, size.ws_row};
}

StderrCapture::StderrCapture() {
  if (!isatty(STDERR_FILENO)) return;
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
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  saved_ = -1;
  const int fd = fileno(held_.get());
  char buffer[4096];
  ssize_t length = 0;
  for (off_t at = 0; (length = pread(fd, buffer, sizeof buffer, at)) > 0; at += length) {
    if (!WriteAll(STDERR_FILENO, std::string_view(buffer, size_t(length)))) break;
  }
  held_.reset();
}
