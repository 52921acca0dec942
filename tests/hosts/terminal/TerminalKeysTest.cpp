// The terminal's key sequences as the BIOS keyboard reports them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hosts/terminal/TerminalKeys.h"

namespace {

// Writes the keys as character/scan code pairs in hex, so Up followed by Enter reads "00/48
// 0D/1C". Comparing this text makes a mismatch readable, and an empty list becomes an empty
// string, which is how a case expects no key at all.
std::string Show(const std::vector<BiosKey>& keys) {
  std::string text;
  for (const BiosKey& key : keys) {
    char pair[16];
    std::snprintf(pair, sizeof pair, "%s%02X/%02X", text.empty() ? "" : " ", key.Character, key.ScanCode);
    text += pair;
  }
  return text;
}

// Keeps control bytes out of the failure message, where a raw ESC could act on the terminal
// showing it. The loop reads unsigned char because a negative char would fail the 0x7F test; "é"
// in UTF-8 comes out as \xC3\xA9.
std::string Escaped(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    char hex[8];
    std::snprintf(hex, sizeof hex, c < 0x20 || c >= 0x7F ? "\\x%02X" : "%c", c);
    text += hex;
  }
  return text;
}

struct KeyCase {
  std::string Bytes;
  std::vector<BiosKey> Keys;
};

// Hands over each case's bytes in one call, so a case that ends in ESC has nothing after it.
// EXPECT rather than ASSERT lets the remaining cases run after a mismatch.
void ExpectKeys(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    EXPECT_EQ(Show(DecodeTerminalKeys(c.Bytes)), Show(c.Keys)) << "bytes " << Escaped(c.Bytes);
  }
}

}  // namespace

TEST(TerminalKeys, EditingKeysGiveTheirControlCodesAndScanCodes) {
  ExpectKeys({
      {"\r", {{0x0D, 0x1C}}},
      {"\x1b", {{0x1B, 0x01}}},  // alone, once the rest of a sequence has not come
      {"\x7f", {{0x08, 0x0E}}},
      {"\t", {{0x09, 0x0F}}},
      {"\x1b[Z", {{0x00, 0x0F}}},  // Shift+Tab
      {" ", {{0x20, 0x39}}},
  });
}

// Up is accepted in both its CSI form (ESC [ A) and its SS3 form (ESC O A). A modifier of 5 is
// Ctrl and changes the scan code, as with Ctrl+Left giving 0x73 instead of 0x4B.
TEST(TerminalKeys, CursorAndEditingBlockGiveExtendedKeys) {
  ExpectKeys({
      {"\x1b[A", {{0, 0x48}}},   {"\x1bOA", {{0, 0x48}}},  {"\x1b[B", {{0, 0x50}}},
      {"\x1b[D", {{0, 0x4B}}},   {"\x1b[C", {{0, 0x4D}}},  {"\x1b[H", {{0, 0x47}}},
      {"\x1b[F", {{0, 0x4F}}},   {"\x1b[1~", {{0, 0x47}}}, {"\x1b[4~", {{0, 0x4F}}},
      {"\x1b[5~", {{0, 0x49}}},  {"\x1b[6~", {{0, 0x51}}}, {"\x1b[2~", {{0, 0x52}}},
      {"\x1b[3~", {{0, 0x53}}},  {"\x1b[1;5D", {{0, 0x73}}}, {"\x1b[1;5C", {{0, 0x74}}},
      {"\x1b[1;2A", {{0, 0x48}}},  // Shift+Up is Up
  });
}

// Neither side is a plain run: the sequence numbers skip 16 and 22, and F11 and F12 have scan
// codes 0x85 and 0x86, not the ones after F10's 0x44.
TEST(TerminalKeys, FunctionKeysGiveExtendedKeys) {
  ExpectKeys({
      {"\x1bOP", {{0, 0x3B}}},   {"\x1bOQ", {{0, 0x3C}}},   {"\x1bOR", {{0, 0x3D}}},   {"\x1bOS", {{0, 0x3E}}},
      {"\x1b[15~", {{0, 0x3F}}}, {"\x1b[17~", {{0, 0x40}}}, {"\x1b[18~", {{0, 0x41}}}, {"\x1b[19~", {{0, 0x42}}},
      {"\x1b[20~", {{0, 0x43}}}, {"\x1b[21~", {{0, 0x44}}}, {"\x1b[23~", {{0, 0x85}}}, {"\x1b[24~", {{0, 0x86}}},
  });
}

TEST(TerminalKeys, CtrlLettersGiveControlCodesOnTheLettersKeys) {
  // The scan codes of A to Z on the PC keyboard.
  const uint8_t letterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                       0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int letter = 0; letter < 26; ++letter) {
    const char name = char('A' + letter);
    // Ctrl+H, I, J and M arrive as the bytes of Backspace, Tab, line feed and Enter.
    if (name == 'H' || name == 'I' || name == 'J' || name == 'M') continue;
    // Ctrl+A is byte 1 and Ctrl+Z is byte 26, so the letter's index plus one is both the input and
    // the expected character.
    const std::string bytes(1, char(letter + 1));
    EXPECT_EQ(Show(DecodeTerminalKeys(bytes)), Show({{uint8_t(letter + 1), letterScanCodes[letter]}})) << "Ctrl+" << name;
    EXPECT_EQ(Show(DecodeTerminalKeys(std::string(1, char('a' + letter)))),
              Show({{uint8_t('a' + letter), letterScanCodes[letter]}}))
        << name;
  }
}

TEST(TerminalKeys, PrintableAsciiComesWithItsUsKey) {
  for (int c = 0x20; c < 0x7F; ++c) {
    const std::vector<BiosKey> keys = DecodeTerminalKeys(std::string(1, char(c)));
    // ASSERT, because the lines below index keys[0], which an empty result would not have.
    ASSERT_EQ(keys.size(), 1u) << "character " << char(c);
    EXPECT_EQ(keys[0].Character, c);
    EXPECT_NE(keys[0].ScanCode, 0) << "character " << char(c);
  }
  ExpectKeys({
      {"A", {{'A', 0x1E}}}, {"1", {{'1', 0x02}}}, {"!", {{'!', 0x02}}}, {"~", {{'~', 0x29}}},
      {"/", {{'/', 0x35}}}, {"?", {{'?', 0x35}}}, {"\\", {{'\\', 0x2B}}}, {"=", {{'=', 0x0D}}},
  });
}

// A character outside ASCII takes several UTF-8 bytes but gives at most one key, with scan code 0.
// One without a code page equivalent disappears without disturbing its neighbours.
TEST(TerminalKeys, OtherCharactersArriveAsCodePage437OrNotAtAll) {
  ExpectKeys({
      {"é", {{0x82, 0}}},
      {"ß", {{0xE1, 0}}},
      {"░", {{0xB0, 0}}},
      {"€", {}},  // the code page has no euro sign
      {"日", {}},
      {"a€b", {{'a', 0x1E}, {'b', 0x30}}},
  });
}

// The terminal's reply must be swallowed whole; otherwise its digits and final letter would turn
// up as typed keys.
TEST(TerminalKeys, SequencesInOneReadComeApartInOrder) {
  ExpectKeys({
      {"ab\x1b[A\r", {{'a', 0x1E}, {'b', 0x30}, {0, 0x48}, {0x0D, 0x1C}}},
      {"\x1bj", {{0x1B, 0x01}, {'j', 0x24}}},  // Esc then j, as a terminal reports Alt+j
      {"\x1b\x1b[B", {{0x1B, 0x01}, {0, 0x50}}},
      {"\x1b[?1;2c", {}},  // a terminal's reply, not a key
  });
}

namespace {

// The keys of bursts of bytes with a pause after each, as a paste and then a key typed come.
std::vector<BiosKey> KeysOfBursts(const std::vector<std::string>& bursts) {
  TerminalKeyReader reader("xterm");
  std::vector<BiosKey> keys;
  for (const std::string& burst : bursts) {
    reader.Feed(burst);
    if (reader.TakeKeys(keys, false) == TerminalKeyReader::Rest::Incomplete) reader.TakeKeys(keys, true);
  }
  return keys;
}

}  // namespace

// Control strings, a terminal's replies, and a paste that holds one without its end or an
// endless control sequence: dropped, none of their bytes typed, and the key typed after them
// comes through (an unterminated one had filled the key library's buffer, and the run ended as
// if the terminal had hung up).
TEST(TerminalKeys, ControlStringsAndEndlessSequencesAreDroppedAndTheNextKeyComes) {
  const std::string a = "a";
  const struct {
    const char* What;
    std::vector<std::string> Bursts;
    std::vector<BiosKey> Keys;
  } cases[] = {
      {"an OSC of 400 bytes without its end", {"\x1b]" + std::string(400, 'x'), a}, {{'a', 0x1E}}},
      {"a DCS without its end", {"\x1bP" + std::string(400, 'x'), a}, {{'a', 0x1E}}},
      {"a DCS begun", {"\x1bP1$r", a}, {{'a', 0x1E}}},
      {"a control sequence of 200 parameters", {"\x1b[" + [] { std::string p; for (int i = 0; i < 200; ++i) p += "1;"; return p; }(), a},
       {{'a', 0x1E}}},
      {"a control sequence of 200 parameters and its end", {"\x1b[" + std::string(400, '1') + "A" + a}, {{'a', 0x1E}}},
      {"an OSC ended by BEL", {"\x1b]0;title\x07" + a}, {{'a', 0x1E}}},
      {"an OSC ended by ST", {"\x1b]11;rgb:0000/0000/0000\x1b\\" + a}, {{'a', 0x1E}}},
      {"a DCS ended by ST", {"\x1bP1$r0m\x1b\\" + a}, {{'a', 0x1E}}},
      {"an OSC cut by a key's ESC", {"\x1b]0;tit\x1b[A"}, {{0, 0x48}}},
      {"an 8-bit OSC without its end", {"\x9d" + std::string(300, 'x'), a}, {{'a', 0x1E}}},
      {"an 8-bit CSI of 200 bytes", {"\x9b" + std::string(200, '2'), a}, {{'a', 0x1E}}},
      {"a UTF-8 character whose last byte is ST's 8-bit form", {"a\xc3\x9c" "b"}, {{'a', 0x1E}, {0x9A, 0}, {'b', 0x30}}},
      {"ESC ] typed alone, as Alt+]", {"\x1b]"}, {{0x1B, 0x01}, {']', 0x1B}}},
      {"ESC [ typed alone, as Alt+[", {"\x1b["}, {{0x1B, 0x01}, {'[', 0x1A}}},
      {"a paste of 1000 letters", {std::string(1000, 'a')}, std::vector<BiosKey>(1000, BiosKey{'a', 0x1E})},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(KeysOfBursts(c.Bursts)), Show(c.Keys)) << c.What;
}
