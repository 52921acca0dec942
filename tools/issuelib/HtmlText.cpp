/*
 * Walks the input one UTF-8 sequence at a time and appends a reference, U+FFFD, the sequence
 * unchanged or nothing. Judging whole sequences keeps a follower byte from being taken for a
 * control.
 */
#include "issuelib/HtmlText.h"

#include <cstdint>

#include "issuelib/ShownText.h"

namespace {

constexpr uint8_t FirstPrintable = 0x20, Delete = 0x7F;
constexpr char LineFeed = '\n';
// C1 controls are U+0080 to U+009F: in UTF-8, C2h followed by the code point's own byte.
constexpr uint8_t C1Lead = 0xC2, LastC1Follower = 0x9F;
// The directional formatting characters, E2h 80h AAh to AEh and E2h 81h A6h to A9h in UTF-8.
constexpr char32_t FirstEmbedding = 0x202A, LastOverride = 0x202E, FirstIsolate = 0x2066, LastIsolate = 0x2069;
constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// Needs three bytes; the lead gives four bits and each follower six: E2h 80h AEh is 2000h + 0 +
// 2Eh, U+202E.
char32_t ThreeByteCodePoint(std::string_view sequence) {
  return char32_t(uint8_t(sequence[0]) & 0x0F) << 12 | char32_t(uint8_t(sequence[1]) & 0x3F) << 6 |
         char32_t(uint8_t(sequence[2]) & 0x3F);
}

bool Directional(std::string_view sequence) {
  if (sequence.size() != 3) return false;
  const char32_t c = ThreeByteCodePoint(sequence);
  return (c >= FirstEmbedding && c <= LastOverride) || (c >= FirstIsolate && c <= LastIsolate);
}

}  // namespace

std::string HtmlText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    const size_t length = Utf8SequenceLength(utf8, at);
    if (length == 0) {
      out += ReplacementCharacter;
      // One byte only, so that a valid sequence right after a stray byte is kept.
      at += 1;
      continue;
    }
    const std::string_view sequence = utf8.substr(at, length);
    const uint8_t c = uint8_t(sequence[0]);
    at += length;
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += "&#39;"; continue;
      default: break;
    }
    // C2h leads two bytes, so sequence[1] exists, and followers start at 80h, so only the upper
    // end is tested: C2h 9Fh is dropped, C2h A0h (U+00A0) stays.
    const bool control = (c < FirstPrintable && c != uint8_t(LineFeed)) || c == Delete ||
                         (c == C1Lead && uint8_t(sequence[1]) <= LastC1Follower);
    if (!control && !Directional(sequence)) out += sequence;
  }
  return out;
}
