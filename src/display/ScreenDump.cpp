/*
 * Writes the display's state as lines of text, read from the live machine rather than a captured
 * picture, so blink phases leave no trace. The settings come first; then text mode lists
 * characters and attributes, while graphics mode gives one hash of the pixels.
 */
#include "display/ScreenDump.h"

#include <cstdio>

#include "texttables/Cp437.h"
#include "pc/Machine.h"

namespace {

constexpr uint64_t FnvOffsetBasis = 0xcbf29ce484222325ULL;
constexpr uint64_t FnvPrime = 0x100000001b3ULL;

// Each piece must format to under 64 bytes: snprintf returns the full length even when it
// truncates, and append relies on it.
void AppendF(std::string& out, const char* format, auto... values) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, format, values...);
  out.append(buffer, size_t(n));
}

}  // namespace

uint64_t Fnv1a64(std::span<const uint8_t> bytes) {
  uint64_t hash = FnvOffsetBasis;
  for (uint8_t b : bytes) {
    // XOR before multiply is the 1a order; empty input returns the offset basis.
    hash ^= b;
    hash *= FnvPrime;
  }
  return hash;
}

std::string FormatScreenDump() {
  const MachineState& m = Machine();
  const bool text = m.Mode != GraphicsMode320x200;
  std::string out;
  out.reserve(16000);
  AppendF(out, "time %lld\n", static_cast<long long>(NowNs() / NsPerMs));
  AppendF(out, "mode %02x\n", unsigned(m.Mode));
  AppendF(out, "window %d %d %d %d\n", m.WindowLeft + 1, m.WindowTop + 1, m.WindowRight + 1,
          m.WindowBottom + 1);
  AppendF(out, "cursor %d %d %04x\n", m.CursorX + 1, m.CursorY + 1, unsigned(m.CursorShape));
  AppendF(out, "attribute %02x\n", unsigned(TextAttribute));
  out += "dac";
  const int entries = text ? TextDacEntries : DacEntries;
  for (int i = 0; i < entries; ++i) {
    AppendF(out, " %02x%02x%02x", unsigned(m.Dac[i].Red), unsigned(m.Dac[i].Green), unsigned(m.Dac[i].Blue));
  }
  out += '\n';
  if (text) {
    const uint8_t* screen = &m.Memory[TextSegment * 16];
    out += "text\n";
    for (int y = 0; y < TextRows; ++y) {
      // A cell is its character, then its attribute: y 1, x 2 is at (80 + 2) * 2 = 164, its
      // attribute at 165.
      for (int x = 0; x < TextColumns; ++x) AppendCp437AsUtf8(out, screen[(y * TextColumns + x) * 2]);
      out += '\n';
    }
    out += "attributes\n";
    for (int y = 0; y < TextRows; ++y) {
      for (int x = 0; x < TextColumns; ++x) AppendF(out, "%02x", unsigned(screen[(y * TextColumns + x) * 2 + 1]));
      out += '\n';
    }
  } else {
    const std::span<const uint8_t> pixels(&m.Memory[GraphicsSegment * 16], GraphicsPixels);
    // The hash shows that two pictures differ, not where.
    AppendF(out, "pixels %016llx\n", static_cast<unsigned long long>(Fnv1a64(pixels)));
  }
  return out;
}
