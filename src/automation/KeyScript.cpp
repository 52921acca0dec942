/*
 * Turns the text of a key script into timed key presses. ParseKeyScript cuts the text at white
 * space and hands each token to one Parser, which reads it as a timing, a dump name or typed keys.
 * Timings and dump names wait in the Parser until Press attaches them to the next key; Finish
 * gives whatever still waits to the script's end, so it has to come last. A failure travels back
 * as false with a `problem` text, to which ParseKeyScript adds the token's number and its quoted
 * form.
 */
#include "automation/KeyScript.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "texttables/Cp437.h"
#include "texttables/PcKeyCodes.h"
#include "texttables/UsKeyboard.h"

namespace {

// About 31 years: far beyond any session, and small enough that adding two never overflows.
constexpr int64_t MaxTimeMs = 1'000'000'000'000;
// ParseDump's message spells this limit out as "1 to 64", so the two have to change together.
constexpr size_t MaxDumpNameLength = 64;

struct KeyPair {
  uint8_t Character = 0;
  uint8_t ScanCode = 0;
};

struct NamedKey {
  std::string_view Name;
  KeyPair Key;
};

// No two names are equal even when case is ignored, so both the exact search and the search for a
// hint in LookUpKeyName match at most one entry.
constexpr NamedKey NamedKeys[] = {
    {"Enter", {PcKeyChar::Enter, PcKey::Enter}},
    {"Esc", {PcKeyChar::Escape, PcKey::Escape}},
    {"Tab", {PcKeyChar::Tab, PcKey::Tab}},
    {"Backspace", {PcKeyChar::Backspace, PcKey::Backspace}},
    {"Space", {' ', PcKey::Space}},
    {"Up", {PcKeyChar::Extended, PcKey::Up}},
    {"Down", {PcKeyChar::Extended, PcKey::Down}},
    {"Left", {PcKeyChar::Extended, PcKey::Left}},
    {"Right", {PcKeyChar::Extended, PcKey::Right}},
    {"Home", {PcKeyChar::Extended, PcKey::Home}},
    {"End", {PcKeyChar::Extended, PcKey::End}},
    {"PgUp", {PcKeyChar::Extended, PcKey::PageUp}},
    {"PgDn", {PcKeyChar::Extended, PcKey::PageDown}},
    {"Ins", {PcKeyChar::Extended, PcKey::Insert}},
    {"Del", {PcKeyChar::Extended, PcKey::Delete}},
    {"F1", {PcKeyChar::Extended, PcKey::F1}},
    {"F2", {PcKeyChar::Extended, PcKey::F2}},
    {"F3", {PcKeyChar::Extended, PcKey::F3}},
    {"F4", {PcKeyChar::Extended, PcKey::F4}},
    {"F5", {PcKeyChar::Extended, PcKey::F5}},
    {"F6", {PcKeyChar::Extended, PcKey::F6}},
    {"F7", {PcKeyChar::Extended, PcKey::F7}},
    {"F8", {PcKeyChar::Extended, PcKey::F8}},
    {"F9", {PcKeyChar::Extended, PcKey::F9}},
    {"F10", {PcKeyChar::Extended, PcKey::F10}},
    {"F11", {PcKeyChar::Extended, PcKey::F11}},
    {"F12", {PcKeyChar::Extended, PcKey::F12}},
    {"C-Left", {PcKeyChar::Extended, PcKey::CtrlLeft}},
    {"C-Right", {PcKeyChar::Extended, PcKey::CtrlRight}},
};

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Folds ASCII letters only; other code page 437 bytes must match exactly. The size test comes
// first because std::equal reads as many characters from `b` as `a` has.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// Code page 437 bytes back to the UTF-8 the script was written in, for messages.
std::string Cp437Text(std::string_view cp437) {
  std::string text;
  for (char c : cp437) AppendCp437AsUtf8(text, static_cast<uint8_t>(c));
  return text;
}

// The token as quoted in messages; control bytes would garble a terminal.
std::string QuoteToken(std::string_view token) {
  std::string quoted = "\"";
  for (char c : token) {
    // Where plain char is signed, the bytes of a non-ASCII character are negative; without the
    // cast they would pass the test below 0x20 and be escaped.
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

// `name` is in code page 437 bytes as converted from the script.
std::optional<KeyPair> LookUpKeyName(std::string_view name, std::string& problem) {
  for (const NamedKey& named : NamedKeys) {
    if (named.Name == name) return named.Key;
  }
  if (name.size() == 3 && name.substr(0, 2) == "C-" && name[2] >= 'A' && name[2] <= 'Z') {
    // Ctrl with a letter types the codes 1 to 26: C-C gives 'C' - 'A' + 1 = 3, with the scan code
    // looked up for the letter itself.
    const auto letter = static_cast<uint8_t>(name[2]);
    return KeyPair{static_cast<uint8_t>(letter - 'A' + 1), UsScanCode(letter)};
  }
  // Only an x or s followed by nothing but hex digits counts as a code, so <xA> is told about its
  // length while <space>, whose p is no hex digit, goes on to the hint for Space.
  if (!name.empty() && (name[0] == 'x' || name[0] == 's') &&
      std::all_of(name.begin() + 1, name.end(), IsHexDigit)) {
    if (name.size() != 3) {
      problem = "\"" + std::string(name) + "\": " + name[0] + " must be followed by two hex digits";
      return std::nullopt;
    }
    // Exactly two hex digits are left here, so stoi cannot throw and the value is at most 255.
    const auto value = static_cast<uint8_t>(std::stoi(std::string(name.substr(1)), nullptr, 16));
    if (name[0] == 'x') return KeyPair{value, UsScanCode(value)};
    return KeyPair{0, value};
  }
  problem = "unknown key name \"" + Cp437Text(name) + "\"";
  std::string meant;
  for (const NamedKey& named : NamedKeys) {
    if (EqualIgnoringCase(named.Name, name)) meant = named.Name;
  }
  // The letter keys are not in the table, so their hint is built here: both <c-a> and <C-a>
  // suggest C-A.
  if (name.size() == 3 && EqualIgnoringCase(name.substr(0, 2), "C-") && name[2] >= 'a' &&
      name[2] <= 'z') {
    meant = std::string("C-") + char(name[2] - 'a' + 'A');
  }
  if (!meant.empty()) problem += " (names are case-sensitive: \"" + meant + "\")";
  return std::nullopt;
}

// A token of typed characters and <Name> keys, in code page 437 bytes.
bool ParseKeys(std::string_view cp437, std::vector<KeyPair>& keys, std::string& problem) {
  for (size_t at = 0; at < cp437.size();) {
    if (cp437[at] != '<') {
      const auto character = static_cast<uint8_t>(cp437[at++]);
      keys.push_back({character, UsScanCode(character)});
      continue;
    }
    // A name ends at the first ">", so "<>" looks up an empty name and fails as unknown. A ">"
    // with no "<" before it is typed as a character.
    const size_t close = cp437.find('>', at + 1);
    if (close == std::string_view::npos) {
      problem = "\"<\" opens a key name that has no closing \">\" (type < as <x3C>)";
      return false;
    }
    const std::optional<KeyPair> key = LookUpKeyName(cp437.substr(at + 1, close - at - 1), problem);
    if (!key) return false;
    keys.push_back(*key);
    at = close + 1;
  }
  return true;
}

bool ValidDumpName(std::string_view name) {
  if (name.empty() || name.size() > MaxDumpNameLength || name[0] == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_' ||
           c == '.' || c == '-';
  });
}

// Reads one script, token by token. Finish moves the result out, so the object is of no use
// afterwards.
class Parser {
 public:
  explicit Parser(int64_t keyGapMs) : keyGapMs_(keyGapMs) {}

  bool ParseToken(int number, std::string_view token, std::string& problem) {
    // The caller must pass at least one character. Only the first one makes a timing: "+5" is one,
    // while "a+5" types three keys.
    if (token[0] == '+' || token[0] == '@') return ParseTiming(number, token, problem);
    if (token.starts_with("dump:")) return ParseDump(token.substr(5), problem);
    std::string cp437;
    if (!Utf8ToCp437(token, cp437, problem)) return false;
    // The whole token is read before its first key is pressed, so an unknown name late in a token
    // leaves none of that token's keys in the script.
    std::vector<KeyPair> keys;
    if (!ParseKeys(cp437, keys, problem)) return false;
    for (const KeyPair& key : keys) {
      if (!Press(key, problem)) return false;
    }
    return true;
  }

  KeyScript Finish() {
    // With a gap of 100 and the last key at 500, the script ends at 600, or at 500 after a final
    // "+0". A script with no keys and no timing ends at one gap.
    script_.EndMs = timing_ ? NextTime() : lastKeyMs_ + keyGapMs_;
    script_.DumpsAtEnd = std::move(pendingDumps_);
    return std::move(script_);
  }

 private:
  struct PendingTiming {
    bool Absolute = false;  // @MS rather than +MS
    int64_t Ms = 0;
    // Number of the token that set the timing, quoted when a second timing follows before any key.
    int Token = 0;
  };

  bool ParseTiming(int number, std::string_view token, std::string& problem) {
    const std::string_view digits = token.substr(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) {
      problem = std::string("\"") + token[0] +
                "\" must be followed by decimal digits (type + as <x2B>, @ as <x40>)";
      return false;
    }
    // Leading zeros are dropped so that the length below reflects the size of the number: "0005"
    // becomes "5", and "000" becomes "0".
    const size_t significant = digits.find_first_not_of('0');
    const std::string_view value =
        significant == std::string_view::npos ? "0" : digits.substr(significant);
    // MaxTimeMs has 13 digits, so a longer number is over the limit anyway. Replacing it with
    // MaxTimeMs + 1 gets it refused below without giving stoll a number that could overflow and
    // throw.
    const int64_t ms = value.size() > 13 ? MaxTimeMs + 1 : std::stoll(std::string(value));
    if (ms > MaxTimeMs) {
      problem = "time is too large (at most " + std::to_string(MaxTimeMs) + " ms)";
      return false;
    }
    // A dump name does not use up a timing, so "+5 dump:a +5" is refused just like "+5 +5".
    if (timing_) {
      problem = "a second timing with no key after the timing in token " +
                std::to_string(timing_->Token);
      return false;
    }
    const PendingTiming timing = {token[0] == '@', ms, number};
    // A time equal to the previous key's is accepted. Checking here is enough, because lastKeyMs_
    // cannot change before the next key uses this timing.
    if (timing.Absolute && timing.Ms < lastKeyMs_) {
      problem = "time " + std::to_string(timing.Ms) + " ms is earlier than the previous key at " +
                std::to_string(lastKeyMs_) + " ms";
      return false;
    }
    timing_ = timing;
    return true;
  }

  bool ParseDump(std::string_view name, std::string& problem) {
    if (!ValidDumpName(name)) {
      problem = "a dump name must be 1 to 64 characters of A-Z a-z 0-9 _ . - and not start "
                "with \".\"";
      return false;
    }
    // Searches the names of the whole script; pendingDumps_ would not do, since it is emptied at
    // each key.
    if (std::find(dumpNames_.begin(), dumpNames_.end(), name) != dumpNames_.end()) {
      problem = "dump \"" + std::string(name) + "\" is already written earlier in the script";
      return false;
    }
    dumpNames_.emplace_back(name);
    pendingDumps_.emplace_back(name);
    return true;
  }

  bool Press(KeyPair key, std::string& problem) {
    // With a gap of 50, "a +200 b c" presses at 50, 250 and 300: the first key also waits one gap,
    // and a timing serves one key only, even in a token that types several.
    const int64_t timeMs = timing_ ? NextTime() : lastKeyMs_ + keyGapMs_;
    if (timeMs > MaxTimeMs) {
      problem = "the key would come after " + std::to_string(MaxTimeMs) + " ms";
      return false;
    }
    script_.Keys.push_back({timeMs, key.Character, key.ScanCode, std::move(pendingDumps_)});
    // A moved-from vector has no guaranteed contents, so it is emptied explicitly before the next
    // key's dumps are collected.
    pendingDumps_.clear();
    timing_.reset();
    lastKeyMs_ = timeMs;
    return true;
  }

  // Needs timing_ to be set; both callers test it first.
  int64_t NextTime() const { return timing_->Absolute ? timing_->Ms : lastKeyMs_ + timing_->Ms; }

  int64_t keyGapMs_;
  int64_t lastKeyMs_ = 0;
  std::optional<PendingTiming> timing_;
  std::vector<std::string> pendingDumps_;
  std::vector<std::string> dumpNames_;
  KeyScript script_;
};

// Tests ASCII characters only. The bytes of a multi-byte UTF-8 character are all above 127, so a
// token never ends inside one.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

bool ParseKeyScript(std::string_view text, int64_t keyGapMs, KeyScript& script,
                    std::string& error) {
  // Bounding the gap as well keeps the sum of a key time and a gap within 64 bits.
  if (keyGapMs < 0 || keyGapMs > MaxTimeMs) {
    error = "key script: the key gap of " + std::to_string(keyGapMs) + " ms is not between 0 and " +
            std::to_string(MaxTimeMs);
    return false;
  }
  Parser parser(keyGapMs);
  int number = 0;
  for (size_t at = 0; at < text.size();) {
    if (IsSpace(text[at])) {
      ++at;
      continue;
    }
    // The search starts on a character that is not white space, so the token is never empty.
    const size_t end = std::find_if(text.begin() + at, text.end(), IsSpace) - text.begin();
    const std::string_view token = text.substr(at, end - at);
    std::string problem;
    if (!parser.ParseToken(++number, token, problem)) {
      error = "key script: token " + std::to_string(number) + " " + QuoteToken(token) + ": " +
              problem;
      return false;
    }
    at = end;
  }
  // Reached only when every token was accepted, so a failed parse leaves the caller's `script`
  // untouched.
  script = parser.Finish();
  return true;
}
