// Keys typed in a terminal, as the BIOS keyboard would report them: the terminal's byte
// sequences are decoded by a terminal-key library and each key becomes the (character,
// scan code) pair of the PC key that types it.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/ControlStrings.h"
#include "texttables/UsKeyboard.h"

// A lone ESC byte is the Esc key only once this long has passed without the rest of a
// sequence.
constexpr int EscapeWaitMs = 50;

struct TermKey;
struct TermKeyDeleter {
  void operator()(TermKey* keys) const;
};

class TerminalKeyReader {
 public:
  // Reads the terminal on `fd` and puts it into raw key mode until Stop or destruction.
  // Ctrl+C still raises SIGINT, and the terminal's suspend key (Ctrl+Z) SIGTSTP.
  explicit TerminalKeyReader(int fd);
  // Decodes only what Feed gives it, as from a terminal of type `terminalType`.
  explicit TerminalKeyReader(const char* terminalType);

  bool Valid() const { return keys_ != nullptr; }
  int Fd() const { return fd_; }
  // Puts the terminal into raw key mode again after Stop (a stopped process continued).
  void Start();
  void Stop();
  // The terminal's modes as Start found them, which Stop sets back.
  const termios& ModesBefore() const { return modesBefore_; }

  // Bytes as from the terminal, control strings and overlong sequences taken out.
  void Feed(std::string_view bytes);
  // Takes in what the terminal has sent; false when reading it failed. The end of its input
  // (a hangup) is told by TakeKeys.
  bool ReadAvailable();

  enum class Rest { Nothing, Incomplete, Closed };
  // Appends the keys of every complete sequence; with `force` (the input has paused), a
  // sequence still incomplete counts as what it is so far (a lone ESC as Esc). Tells what is
  // left: nothing, the start of a sequence, or the end of the terminal's input.
  Rest TakeKeys(std::vector<BiosKey>& keys, bool force);

 private:
  void PushPending();

  std::unique_ptr<TermKey, TermKeyDeleter> keys_;
  int fd_ = -1;
  termios modesBefore_{};
  ControlStringFilter filter_;
  std::string pending_;  // what the key library's buffer has had no room for yet
  bool closed_ = false;
};

// The bytes that take the terminal of type $TERM on `fd` out of the keypad mode the key
// library puts it in, as its terminal description gives them; empty when it has none.
std::string KeypadOffSequence(int fd);

// The BIOS keys that `bytes`, typed in an xterm, stand for.
std::vector<BiosKey> DecodeTerminalKeys(std::string_view bytes);
