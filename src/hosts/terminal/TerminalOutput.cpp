/*
 * Pushes bytes out through partial, interrupted and would-block writes, and falls back to the text
 * screen's own size when the terminal reports none or a zero one.
 */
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
      // A non-blocking descriptor that is full: sleep until it takes bytes again instead of
      // spinning.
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
