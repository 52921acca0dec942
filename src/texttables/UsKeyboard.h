// The US keyboard layout as the BIOS reports it: each printable ASCII character comes with
// the scan code of the key that types it, shifted or not. Hosts and key scripts that only
// know the character use this to give the (character, scan code) pair the BIOS would.
#pragma once

#include <cstdint>

// One key as the BIOS keyboard buffer holds it: the character it types (0 for an extended
// key) and the scan code of the key.
struct BiosKey {
  uint8_t Character = 0;
  uint8_t ScanCode = 0;
  bool operator==(const BiosKey&) const = default;
};

// The scan code a character arrives with: its US key when printable ASCII, else none.
uint8_t UsScanCode(uint8_t character);
