// The keys the headless host presses, read from a script of white-space separated tokens:
//   <Name>     one key: Enter Esc Tab Backspace Space Up Down Left Right Home End PgUp PgDn
//              Ins Del F1..F12 C-Left C-Right C-A..C-Z, <xNN> the character with hex code NN,
//              <sNN> the extended key with hex scan code NN
//   text       its characters typed one by one; may mix in <Name> keys ("255<Enter>").
//              Non-ASCII characters are typed as their code page 437 codes.
//   +MS        the next key comes MS ms after the previous one instead of one key gap later
//   @MS        the next key comes at virtual time MS
//   dump:NAME  a screen dump just before the next key, or when the script ends
// A timing after the last key says when the script ends; otherwise it ends one key gap after
// the last key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ScriptKey {
  int64_t TimeMs = 0;
  uint8_t Character = 0;
  uint8_t ScanCode = 0;
  std::vector<std::string> DumpsBefore;  // dump names written just before this key
};

struct KeyScript {
  std::vector<ScriptKey> Keys;          // in time order
  int64_t EndMs = 0;                    // when the script is used up
  std::vector<std::string> DumpsAtEnd;  // written when the script ends
};

// The longest key gap a host takes (--key-gap, the page's gap=): a day.
inline constexpr int64_t LongestKeyGapMs = 86'400'000;

// False with `error` set when the script is malformed; the message names the offending token
// and says what is wrong, e.g.  key script: token 3 "<Entr>": unknown key name "Entr"
bool ParseKeyScript(std::string_view text, int64_t keyGapMs, KeyScript& script, std::string& error);
