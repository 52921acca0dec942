#include "hosts/terminal/TerminalKeys.h"

#include <termkey.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "texttables/Cp437.h"
#include "texttables/PcKeyCodes.h"
#include "texttables/UsKeyboard.h"

namespace {

constexpr BiosKey EnterKey = {PcKeyChar::Enter, PcKey::Enter};
constexpr BiosKey EscKey = {PcKeyChar::Escape, PcKey::Escape};
constexpr BiosKey BackspaceKey = {PcKeyChar::Backspace, PcKey::Backspace};
constexpr BiosKey TabKey = {PcKeyChar::Tab, PcKey::Tab};
constexpr BiosKey ShiftTabKey = {PcKeyChar::Extended, PcKey::Tab};

constexpr int KeyFlags = TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_CONVERTKP;
constexpr size_t ReadChunkBytes = 4096;  // taken from the terminal at once, a paste a piece at a time

constexpr BiosKey Extended(uint8_t scanCode) { return {PcKeyChar::Extended, scanCode}; }

std::optional<BiosKey> SymbolKey(TermKeySym symbol, int modifiers) {
  const bool ctrl = (modifiers & TERMKEY_KEYMOD_CTRL) != 0;
  switch (symbol) {
    case TERMKEY_SYM_ENTER: return EnterKey;
    case TERMKEY_SYM_ESCAPE: return EscKey;
    case TERMKEY_SYM_BACKSPACE:
    case TERMKEY_SYM_DEL: return BackspaceKey;  // the byte 7Fh most terminals send for it
    case TERMKEY_SYM_TAB: return (modifiers & TERMKEY_KEYMOD_SHIFT) ? ShiftTabKey : TabKey;
    case TERMKEY_SYM_SPACE: return BiosKey{' ', UsScanCode(' ')};
    case TERMKEY_SYM_UP: return Extended(PcKey::Up);
    case TERMKEY_SYM_DOWN: return Extended(PcKey::Down);
    case TERMKEY_SYM_LEFT: return Extended(ctrl ? PcKey::CtrlLeft : PcKey::Left);
    case TERMKEY_SYM_RIGHT: return Extended(ctrl ? PcKey::CtrlRight : PcKey::Right);
    // Find and Select sit where Home and End are on the VT220's keypad; terminals that
    // send their codes (ESC [1~, ESC [4~) send them for Home and End.
    case TERMKEY_SYM_HOME:
    case TERMKEY_SYM_FIND: return Extended(PcKey::Home);
    case TERMKEY_SYM_END:
    case TERMKEY_SYM_SELECT: return Extended(PcKey::End);
    case TERMKEY_SYM_PAGEUP: return Extended(PcKey::PageUp);
    case TERMKEY_SYM_PAGEDOWN: return Extended(PcKey::PageDown);
    case TERMKEY_SYM_INSERT: return Extended(PcKey::Insert);
    case TERMKEY_SYM_DELETE: return Extended(PcKey::Delete);
    default: return std::nullopt;
  }
}

std::optional<BiosKey> FunctionKey(int number) {
  if (number >= 1 && number <= 10) return Extended(uint8_t(PcKey::F1 + number - 1));  // one run of codes
  if (number == 11) return Extended(PcKey::F11);
  if (number == 12) return Extended(PcKey::F12);
  return std::nullopt;
}

std::optional<BiosKey> CharacterKey(long codepoint, int modifiers) {
  if (modifiers & TERMKEY_KEYMOD_CTRL) {
    // Ctrl with a letter gives the control code 1-26 on the letter's key; the PC has no
    // other Ctrl+character that this reader passes on.
    const long letter = codepoint >= 'A' && codepoint <= 'Z' ? codepoint - 'A' + 'a' : codepoint;
    if (letter < 'a' || letter > 'z') return std::nullopt;
    return BiosKey{uint8_t(letter - 'a' + 1), UsScanCode(uint8_t(letter))};
  }
  if (codepoint < 0) return std::nullopt;
  const std::optional<uint8_t> code = UnicodeToCp437(char32_t(codepoint));
  if (!code) return std::nullopt;
  return BiosKey{*code, UsScanCode(*code)};
}

// A terminal reports Esc followed at once by another key as that key with Alt; the two
// keys are given back as typed, which is also what fast typing and pasting need.
void AppendKeys(const TermKeyKey& key, std::vector<BiosKey>& keys) {
  const bool alt = (key.modifiers & TERMKEY_KEYMOD_ALT) != 0;
  const int modifiers = key.modifiers & ~TERMKEY_KEYMOD_ALT;
  std::optional<BiosKey> bios;
  switch (key.type) {
    case TERMKEY_TYPE_UNICODE: bios = CharacterKey(key.code.codepoint, modifiers); break;
    case TERMKEY_TYPE_KEYSYM: bios = SymbolKey(key.code.sym, modifiers); break;
    case TERMKEY_TYPE_FUNCTION: bios = FunctionKey(key.code.number); break;
    default: break;  // mouse reports, terminal replies: nothing the keyboard typed
  }
  if (!bios) return;
  if (alt && *bios != EscKey) keys.push_back(EscKey);
  keys.push_back(*bios);
}

}  // namespace

void TermKeyDeleter::operator()(TermKey* keys) const { termkey_destroy(keys); }

TerminalKeyReader::TerminalKeyReader(int fd) : keys_(termkey_new(fd, KeyFlags | TERMKEY_FLAG_NOSTART)), fd_(fd) {
  if (!keys_) return;
  termkey_set_waittime(keys_.get(), EscapeWaitMs);
  Start();
}

TerminalKeyReader::TerminalKeyReader(const char* terminalType)
    : keys_(termkey_new_abstract(terminalType, KeyFlags)) {
  if (keys_) termkey_set_waittime(keys_.get(), EscapeWaitMs);
}

void TerminalKeyReader::Start() {
  if (!keys_ || termkey_is_started(keys_.get())) return;
  tcgetattr(fd_, &modesBefore_);
  termkey_start(keys_.get());
  // The key library turns the suspend key into a key; it stops the program as it stops any
  // other, and the host gives the terminal back first.
  termios raw{};
  if (tcgetattr(fd_, &raw) == 0 && raw.c_cc[VSUSP] != modesBefore_.c_cc[VSUSP]) {
    raw.c_cc[VSUSP] = modesBefore_.c_cc[VSUSP];
    tcsetattr(fd_, TCSANOW, &raw);
  }
}

void TerminalKeyReader::Stop() {
  if (keys_ && termkey_is_started(keys_.get())) termkey_stop(keys_.get());
}

void TerminalKeyReader::Feed(std::string_view bytes) {
  pending_ += filter_.Pass(bytes);
  PushPending();
}

void TerminalKeyReader::PushPending() {
  const size_t room = std::min(pending_.size(), termkey_get_buffer_remaining(keys_.get()));
  if (room == 0) return;
  pending_.erase(0, termkey_push_bytes(keys_.get(), pending_.data(), room));
}

// The terminal is read here rather than by the key library, so that what it sends passes the
// filter first: an unterminated string would fill the library's buffer, and its reads fail
// from then on as if the terminal had hung up.
bool TerminalKeyReader::ReadAvailable() {
  char bytes[ReadChunkBytes];
  for (;;) {
    const ssize_t got = read(fd_, bytes, sizeof bytes);
    if (got > 0) {
      Feed({bytes, size_t(got)});
      return true;
    }
    if (got == 0) {
      closed_ = true;
      return true;
    }
    if (errno != EINTR) return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

TerminalKeyReader::Rest TerminalKeyReader::TakeKeys(std::vector<BiosKey>& keys, bool force) {
  // After the input's end nothing completes what is open: it counts as it stands.
  if (closed_) force = true;
  if (force) pending_ += filter_.Flush();
  TermKeyKey key;
  for (;;) {
    PushPending();
    TermKeyResult result = force ? termkey_getkey_force(keys_.get(), &key) : termkey_getkey(keys_.get(), &key);
    if (result == TERMKEY_RES_AGAIN && !pending_.empty()) {
      if (termkey_get_buffer_remaining(keys_.get()) > 0) continue;  // the rest of it is waiting
      result = termkey_getkey_force(keys_.get(), &key);  // no room for its end: it counts as it stands
    }
    switch (result) {
      case TERMKEY_RES_KEY: AppendKeys(key, keys); break;
      case TERMKEY_RES_AGAIN: return Rest::Incomplete;
      case TERMKEY_RES_EOF: return Rest::Closed;
      default:
        if (!pending_.empty()) continue;
        if (filter_.Open()) return Rest::Incomplete;
        return closed_ ? Rest::Closed : Rest::Nothing;
    }
  }
}

std::vector<BiosKey> DecodeTerminalKeys(std::string_view bytes) {
  TerminalKeyReader reader("xterm");
  std::vector<BiosKey> keys;
  if (!reader.Valid()) return keys;
  reader.Feed(bytes);
  if (reader.TakeKeys(keys, false) == TerminalKeyReader::Rest::Incomplete) reader.TakeKeys(keys, true);
  return keys;
}
