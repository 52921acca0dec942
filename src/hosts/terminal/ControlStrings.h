// What a terminal's input holds besides keys: control strings (OSC, ESC ], and DCS, ESC P,
// which a terminal sends as replies and which a paste may hold without their end), and control
// sequences far longer than any key's. They are taken out before the bytes reach the key
// library, whose buffer of 256 bytes an unterminated one fills for good, and dropped, so that
// none of their bytes is typed as a key.
//
// A control string ends at ST (ESC \) or BEL, as terminals end them; an ESC that begins
// anything else ends it too and begins that. A control sequence (ESC [) ends at its final
// byte, 40h to 7Fh, as the key library reads it. A pause in the input ends either: what is
// being dropped is gone, and what was held short of its end is given on as it stands (a lone
// ESC is the Esc key, ESC ] and ESC [ are Alt+] and Alt+[, as the key library makes them).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Key sequences are a few bytes (ESC [ 1 5 ; 5 ~), a terminal's replies a few dozen; a
// sequence longer than this is no key, and is dropped to its end.
constexpr size_t MaxControlSequenceBytes = 64;

class ControlStringFilter {
 public:
  // The bytes of `bytes` to decode as keys; a sequence not yet ended is held or dropped.
  std::string Pass(std::string_view bytes);
  // The input paused: what is held is given as it stands, and what is dropped ends.
  std::string Flush();
  // Whether a sequence is open, so that a pause means something.
  bool Open() const { return state_ != State::Ground; }

 private:
  enum class State { Ground, Escape, Introduced, String, StringEscape, Sequence, Dropping };
  void Take(unsigned char byte, std::string& out);
  void Ground(unsigned char byte, std::string& out);

  State state_ = State::Ground;
  std::string held_;           // an ESC, a string's introducer, or a sequence short of its end
  int continuationBytes_ = 0;  // of a UTF-8 character begun, which are not C1 controls
};
