/*
 * Turns a list of keys, at compile time, into an array indexed by character, so that a lookup at
 * run time is a range check and one read.
 */
#include "texttables/UsKeyboard.h"

#include <algorithm>
#include <array>

#include "texttables/PcKeyCodes.h"

namespace {

// Where each printable character sits; the shifted character shares the key.
struct UsKey {
  char Plain;
  char Shifted;
  uint8_t ScanCode;
};

// Space has no shifted character of its own, so it stands in both columns and fills the same slot
// twice.
constexpr UsKey UsKeys[] = {
    {'1', '!', 0x02},  {'2', '@', 0x03}, {'3', '#', 0x04},  {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07},  {'7', '&', 0x08}, {'8', '*', 0x09},  {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C},  {'=', '+', 0x0D}, {'q', 'Q', 0x10},  {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13},  {'t', 'T', 0x14}, {'y', 'Y', 0x15},  {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18},  {'p', 'P', 0x19}, {'[', '{', 0x1A},  {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F},  {'d', 'D', 0x20}, {'f', 'F', 0x21},  {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24},  {'k', 'K', 0x25}, {'l', 'L', 0x26},  {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29},  {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F},  {'b', 'B', 0x30}, {'n', 'N', 0x31},  {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34},  {'/', '?', 0x35}, {' ', ' ', PcKey::Space},
};

// Both characters of a key get its code: 'a' (61h) and 'A' (41h) each hold 1Eh. Slots no key fills
// stay 0, which means no key.
constexpr std::array<uint8_t, 128> UsScanCodes = [] {
  std::array<uint8_t, 128> table{};
  for (const UsKey& key : UsKeys) {
    table[static_cast<uint8_t>(key.Plain)] = key.ScanCode;
    table[static_cast<uint8_t>(key.Shifted)] = key.ScanCode;
  }
  return table;
}();

// Covers 20h to 7Eh; a row lost from the list stops the build here.
static_assert(std::all_of(UsScanCodes.begin() + 0x20, UsScanCodes.begin() + 0x7F,
                          [](uint8_t scan) { return scan != 0; }),
              "every printable ASCII character has a key");

}  // namespace

uint8_t UsScanCode(uint8_t character) {
  // The range check also keeps the index inside the 128 entries; Enter (0Dh) and 7Fh give 0.
  return character >= 0x20 && character < 0x7F ? UsScanCodes[character] : 0;
}
