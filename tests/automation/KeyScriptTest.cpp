// The headless host's key scripts: which keys they press, when, where the dumps fall, and the
// messages for scripts that cannot be run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "automation/KeyScript.h"

namespace {

// The parts of a ScriptKey that the tests compare, in a form that can be written as a table row.
// DumpsBefore may be left out, which means that no dump is expected before the key.
struct Press {
  int64_t TimeMs;
  int Character;
  int ScanCode;
  std::vector<std::string> DumpsBefore = {};

  bool operator==(const Press&) const = default;
};

// GoogleTest uses this for failed comparisons, so a key appears as {100 ms, 61h, 1Eh} rather than
// as raw bytes.
std::ostream& operator<<(std::ostream& out, const Press& press) {
  // The longest text takes 46 characters and the ending zero: 20 for the time, 8 for each of the
  // two numbers and 10 for the rest.
  char text[48];
  std::snprintf(text, sizeof text, "{%lld ms, %02Xh, %02Xh", static_cast<long long>(press.TimeMs),
                press.Character, press.ScanCode);
  out << text;
  for (const std::string& dump : press.DumpsBefore) out << ", dump " << dump;
  return out << "}";
}

std::vector<Press> Presses(const KeyScript& script) {
  std::vector<Press> presses;
  for (const ScriptKey& key : script.Keys) {
    presses.push_back({key.TimeMs, key.Character, key.ScanCode, key.DumpsBefore});
  }
  return presses;
}

// A failed parse is reported but does not stop the test, because the ASSERT macros cannot be used
// in a function that returns a value. Callers that index Keys therefore check its size first.
KeyScript MustParse(const std::string& text, int64_t keyGapMs) {
  KeyScript script;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(text, keyGapMs, script, error)) << text << ": " << error;
  return script;
}

TEST(KeyScript, ValidScripts) {
  // The longest dump name that is accepted; MalformedScripts shows that 65 characters are refused.
  const std::string longName(64, 'n');
  // A key without a timing comes one gap after the key before it, the first one gap after 0, and
  // the script ends one gap after its last key. With a gap of 100, <Enter> +30 <Esc> @1000 <Tab>
  // <Tab> gives 100, 130, 1000 and 1100, and ends at 1200. A timing with no key behind it replaces
  // the closing gap, so a +500 ends at 600. Plain digits are typed one by one: 255 is three keys.
  const struct {
    std::string Text;
    int64_t GapMs;
    std::vector<Press> Keys;
    int64_t EndMs;
    std::vector<std::string> DumpsAtEnd = {};
  } cases[] = {
      {"", 100, {}, 100},
      {" \t\r\n ", 100, {}, 100},
      {"a", 100, {{100, 'a', 0x1E}}, 200},
      {"255", 50, {{50, '2', 0x03}, {100, '5', 0x06}, {150, '5', 0x06}}, 200},
      {"a\tb\r\nc", 10, {{10, 'a', 0x1E}, {20, 'b', 0x30}, {30, 'c', 0x2E}}, 40},
      {"ab", 0, {{0, 'a', 0x1E}, {0, 'b', 0x30}}, 0},
      // +MS counts from the previous key, @MS is absolute; both apply to the next key only
      {"<Enter> +30 <Esc> @1000 <Tab> <Tab>",
       100,
       {{100, 0x0D, 0x1C}, {130, 0x1B, 0x01}, {1000, 0x09, 0x0F}, {1100, 0x09, 0x0F}},
       1200},
      {"+0 a @0 b", 100, {{0, 'a', 0x1E}, {0, 'b', 0x30}}, 100},
      {"+300 12", 100, {{300, '1', 0x02}, {400, '2', 0x03}}, 500},
      {"@007 x", 100, {{7, 'x', 0x2D}}, 107},
      // a trailing timing says when the script ends
      {"a +500", 100, {{100, 'a', 0x1E}}, 600},
      {"a @100", 100, {{100, 'a', 0x1E}}, 100},
      {"+500", 100, {}, 500},
      {"@250", 100, {}, 250},
      // characters and named keys in one token
      {"<Down><Down> 255<Enter>",
       10,
       {{10, 0, 0x50}, {20, 0, 0x50}, {30, '2', 0x03}, {40, '5', 0x06}, {50, '5', 0x06},
        {60, 0x0D, 0x1C}},
       70},
      {"a>b", 1, {{1, 'a', 0x1E}, {2, '>', 0x34}, {3, 'b', 0x30}}, 4},
      {"dump", 1, {{1, 'd', 0x20}, {2, 'u', 0x16}, {3, 'm', 0x32}, {4, 'p', 0x19}}, 5},
      // dumps go with the next key, or with the end
      {"dump:start <F1> dump:a +50 dump:b <F11> <F12> dump:end",
       100,
       {{100, 0, 0x3B, {"start"}}, {150, 0, 0x85, {"a", "b"}}, {250, 0, 0x86}},
       350,
       {"end"}},
      {"dump:only", 100, {}, 100, {"only"}},
      {"x dump:last @900", 100, {{100, 'x', 0x2D}}, 900, {"last"}},
      {"dump:" + longName + " dump:A-z_0.9 q",
       1,
       {{1, 'q', 0x10, {longName, "A-z_0.9"}}},
       2},
      // control letters carry their letter's key
      {"<C-A> <C-M> <C-Z>", 1, {{1, 0x01, 0x1E}, {2, 0x0D, 0x32}, {3, 0x1A, 0x2C}}, 4},
      // character and scan codes by number
      {"<x41> <x7F> <x0D> <s3B> <x2B><x40> <x00>",
       1,
       {{1, 0x41, 0x1E}, {2, 0x7F, 0}, {3, 0x0D, 0}, {4, 0, 0x3B}, {5, '+', 0x0D}, {6, '@', 0x03},
        {7, 0, 0}},
       8},
      {"<xff><sFF>", 1, {{1, 0xFF, 0}, {2, 0, 0xFF}}, 3},
      // non-ASCII is typed as its code page 437 code
      {"é", 100, {{100, 0x82, 0}}, 200},
      {"Çé☺░", 1, {{1, 0x80, 0}, {2, 0x82, 0}, {3, 0x01, 0}, {4, 0xB0, 0}}, 5},
      {"né<Enter>", 1, {{1, 'n', 0x31}, {2, 0x82, 0}, {3, 0x0D, 0x1C}}, 4},
  };
  for (const auto& c : cases) {
    // Adds the script's text to a failure in this pass of the loop, as the rows share the same
    // checks.
    SCOPED_TRACE(c.Text);
    const KeyScript script = MustParse(c.Text, c.GapMs);
    EXPECT_EQ(Presses(script), c.Keys);
    EXPECT_EQ(script.EndMs, c.EndMs);
    EXPECT_EQ(script.DumpsAtEnd, c.DumpsAtEnd);
  }
}

TEST(KeyScript, NamedKeys) {
  // The first five keys have a character; the others report 0 and are known by their scan code
  // alone. F1 to F10 run from 0x3B to 0x44 without a gap, but F11 and F12 are 0x85 and 0x86, so
  // counting on from F10 would give wrong codes.
  const struct {
    const char* Name;
    int Character;
    int ScanCode;
  } cases[] = {
      {"Enter", 0x0D, 0x1C}, {"Esc", 0x1B, 0x01},    {"Tab", 0x09, 0x0F},
      {"Backspace", 0x08, 0x0E}, {"Space", 0x20, 0x39}, {"Up", 0, 0x48},
      {"Down", 0, 0x50},     {"Left", 0, 0x4B},      {"Right", 0, 0x4D},
      {"Home", 0, 0x47},     {"End", 0, 0x4F},       {"PgUp", 0, 0x49},
      {"PgDn", 0, 0x51},     {"Ins", 0, 0x52},       {"Del", 0, 0x53},
      {"F1", 0, 0x3B},       {"F2", 0, 0x3C},        {"F3", 0, 0x3D},
      {"F4", 0, 0x3E},       {"F5", 0, 0x3F},        {"F6", 0, 0x40},
      {"F7", 0, 0x41},       {"F8", 0, 0x42},        {"F9", 0, 0x43},
      {"F10", 0, 0x44},      {"F11", 0, 0x85},       {"F12", 0, 0x86},
      {"C-Left", 0, 0x73},   {"C-Right", 0, 0x74},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("<") + c.Name + ">";
    SCOPED_TRACE(text);
    EXPECT_EQ(Presses(MustParse(text, 5)), (std::vector<Press>{{5, c.Character, c.ScanCode}}));
  }
}

// Control-M has the same character as Enter, 0x0D, but carries the scan code of the M key, 0x32,
// where Enter has 0x1C. Only the scan code tells the two apart.
TEST(KeyScript, ControlLettersAreCharacters1To26WithTheirLettersScanCodes) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const KeyScript control = MustParse(std::string("<C-") + letter + ">", 1);
    // The plain letter is parsed too and supplies the expected scan code, so the test needs no key
    // table of its own.
    const KeyScript typed = MustParse(std::string(1, letter), 1);
    ASSERT_EQ(control.Keys.size(), 1u);
    ASSERT_EQ(typed.Keys.size(), 1u);
    EXPECT_EQ(control.Keys[0].Character, letter - 'A' + 1) << letter;
    EXPECT_EQ(control.Keys[0].ScanCode, typed.Keys[0].ScanCode) << letter;
  }
}

// Every printable ASCII character, typed and by <xNN>, carries the scan code of its US key.
TEST(KeyScript, PrintableAsciiCarriesItsUsKey) {
  // Scan codes rise by one along a row, so a key's code is the first code plus its place: e stands
  // at place 2 after 0x10 and has 0x12. The backtick ends the row that starts with a because its
  // code, 0x29, follows the apostrophe's 0x28. The backslash, 0x2B, continues no row and stands
  // alone.
  const struct {
    const char* Keys;  // left to right along one row of the keyboard
    int FirstScanCode;
  } rows[] = {
      {"1234567890-=", 0x02}, {"!@#$%^&*()_+", 0x02}, {"qwertyuiop[]", 0x10},
      {"QWERTYUIOP{}", 0x10}, {"asdfghjkl;'`", 0x1E}, {"ASDFGHJKL:\"~", 0x1E},
      {"\\", 0x2B},           {"|", 0x2B},            {"zxcvbnm,./", 0x2C},
      {"ZXCVBNM<>?", 0x2C},   {" ", 0x39},
  };
  for (int character = 0x20; character < 0x7F; ++character) {
    int expected = 0;
    for (const auto& row : rows) {
      const size_t at = std::string_view(row.Keys).find(static_cast<char>(character));
      if (at != std::string_view::npos) expected = row.FirstScanCode + static_cast<int>(at);
    }
    // Checks the table itself: a character missing from the rows would otherwise be tested against
    // scan code 0.
    ASSERT_NE(expected, 0) << "no row holds " << char(character);

    char byNumber[8];
    std::snprintf(byNumber, sizeof byNumber, "<x%02X>", character);
    std::vector<std::string> scripts = {byNumber};
    // A < would open a key name and a space would separate tokens, so these two are tested by
    // number only. The a in front keeps + and @ from starting the token, where they would be read
    // as timings.
    if (character != '<' && character != ' ') scripts.push_back(std::string("a") + char(character));
    for (const std::string& text : scripts) {
      const KeyScript script = MustParse(text, 1);
      ASSERT_FALSE(script.Keys.empty()) << text;
      // The typed form has the a before the character under test, so the last key is the right one
      // in both forms.
      EXPECT_EQ(script.Keys.back().Character, character) << text;
      EXPECT_EQ(script.Keys.back().ScanCode, expected) << text;
    }
  }
}

TEST(KeyScript, NamesTheTokenInTheExampleForm) {
  KeyScript script;
  std::string error;
  EXPECT_FALSE(ParseKeyScript("a b <Entr>", 100, script, error));
  // The one message compared in full, which fixes the order of its parts; the table in
  // MalformedScripts looks only for fragments.
  EXPECT_EQ(error, "key script: token 3 \"<Entr>\": unknown key name \"Entr\"");
}

TEST(KeyScript, MalformedScripts) {
  // Tokens are counted from 1, and timings and dumps count as well: in a +10 @20 the refused @20
  // is token 3. Times follow from the gap of 100: in @500 a b @550 the b falls at 600, so 550
  // would run backwards. <x4> has the wrong number of hex digits, while <xZZ> has none and is
  // taken for an unknown name. The byte in the malformed UTF-8 row is counted from 0.
  const struct {
    std::string Text;
    const char* Token;  // how the error names the offending token
    const char* Problem;
  } cases[] = {
      // key names
      {"<Entr>", "token 1 \"<Entr>\"", "unknown key name \"Entr\""},
      {"a <enter>", "token 2 \"<enter>\"", "case-sensitive: \"Enter\""},
      {"<c-a>", "token 1 \"<c-a>\"", "case-sensitive: \"C-A\""},
      {"<C-1>", "token 1 \"<C-1>\"", "unknown key name \"C-1\""},
      {"<F13>", "token 1 \"<F13>\"", "unknown key name"},
      {"<F0>", "token 1 \"<F0>\"", "unknown key name"},
      {"<>", "token 1 \"<>\"", "unknown key name \"\""},
      {"<Entér>", "token 1 \"<Entér>\"", "unknown key name \"Entér\""},
      {"<<Enter>", "token 1 \"<<Enter>\"", "unknown key name \"<Enter\""},
      {"x <Enter", "token 2 \"<Enter\"", "no closing \">\""},
      {"a<b", "token 1 \"a<b\"", "no closing \">\""},
      {"<Enter><", "token 1 \"<Enter><\"", "no closing \">\""},
      {"<x4>", "token 1 \"<x4>\"", "two hex digits"},
      {"<x123>", "token 1 \"<x123>\"", "two hex digits"},
      {"<s>", "token 1 \"<s>\"", "two hex digits"},
      {"<xZZ>", "token 1 \"<xZZ>\"", "unknown key name"},
      // characters
      {"a€", "token 1 \"a€\"", "U+20AC"},
      {"ok \x01", "token 2 \"\\x01\"", "U+0001"},
      {"ab\xC3", "token 1 \"ab\xC3\"", "malformed UTF-8 at byte 2"},
      // timings
      {"+", "token 1 \"+\"", "decimal digits"},
      {"a @", "token 2 \"@\"", "decimal digits"},
      {"+1a", "token 1 \"+1a\"", "decimal digits"},
      {"+-5", "token 1 \"+-5\"", "decimal digits"},
      {"@1.5", "token 1 \"@1.5\"", "decimal digits"},
      {"++1", "token 1 \"++1\"", "decimal digits"},
      {"+ 5", "token 1 \"+\"", "decimal digits"},
      {"+99999999999999999999", "token 1 \"+99999999999999999999\"", "too large"},
      {"@1000000000001", "token 1 \"@1000000000001\"", "too large"},
      {"+10 +20 a", "token 2 \"+20\"", "no key after the timing in token 1"},
      {"+10 dump:x @20 a", "token 3 \"@20\"", "no key after the timing in token 1"},
      {"a +10 @20", "token 3 \"@20\"", "no key after the timing in token 2"},
      {"a @99", "token 2 \"@99\"", "earlier than the previous key at 100 ms"},
      {"@500 a b @550", "token 4 \"@550\"", "earlier than the previous key at 600 ms"},
      // dumps
      {"dump:", "token 1 \"dump:\"", "dump name"},
      {"dump:.hidden", "token 1 \"dump:.hidden\"", "dump name"},
      {"dump:a/b", "token 1 \"dump:a/b\"", "dump name"},
      {"dump:..", "token 1 \"dump:..\"", "dump name"},
      {"dump:é", "token 1 \"dump:é\"", "dump name"},
      {"dump:" + std::string(65, 'n'), "token 1 \"dump:nnnn", "dump name"},
      {"dump:x a dump:x", "token 3 \"dump:x\"", "already written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    KeyScript script;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.Text, 100, script, error));
    EXPECT_TRUE(error.starts_with("key script: ")) << error;
    // Token and problem are looked for separately, so the words between them may change without
    // breaking the table.
    EXPECT_NE(error.find(c.Token), std::string::npos) << error;
    EXPECT_NE(error.find(c.Problem), std::string::npos) << error;
  }
}

TEST(KeyScript, RefusesAKeyGapOutOfRange) {
  // A gap of 0 is valid, as ValidScripts shows, so -1 is the first value below the range.
  // INT64_MAX would overflow if it were added to a key's time before being checked.
  for (int64_t gapMs : {int64_t{-1}, int64_t{1'000'000'000'001}, INT64_MAX}) {
    KeyScript script;
    std::string error;
    EXPECT_FALSE(ParseKeyScript("a", gapMs, script, error)) << gapMs;
    EXPECT_NE(error.find("key gap"), std::string::npos) << error;
  }
}

TEST(KeyScript, KeysPastTheLatestTimeAreRefused) {
  KeyScript script;
  std::string error;
  // The a falls on the latest time allowed, 1,000,000,000,000 ms, and is accepted; the b comes one
  // gap later, 1 ms too late, and is the token the error must name.
  EXPECT_FALSE(ParseKeyScript("@1000000000000 a b", 1, script, error));
  EXPECT_NE(error.find("token 3 \"b\""), std::string::npos) << error;
}

TEST(KeyScript, AParseReplacesThePreviousScript) {
  // The script already holds two keys and a dump when it is parsed into again. Only c may remain,
  // at 10 ms, as if no key had come before it.
  KeyScript script = MustParse("dump:old a b", 10);
  std::string error;
  ASSERT_TRUE(ParseKeyScript("c", 10, script, error)) << error;
  EXPECT_EQ(Presses(script), (std::vector<Press>{{10, 'c', 0x2E}}));
  EXPECT_TRUE(script.DumpsAtEnd.empty());
}

}  // namespace
