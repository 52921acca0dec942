/*
 * Makes text printable: well-formed UTF-8 passes through, while backslashes, control characters
 * and bytes that are not UTF-8 become escapes. ShownText steps through the text by the lengths
 * Utf8SequenceLength returns, where 0 marks a byte to escape alone. PrintMessage escapes only its
 * text, so the prefix goes out as given.
 */
#include "issuelib/ShownText.h"

#include <cstdint>

namespace {

constexpr uint8_t FirstPrintable = 0x20, Delete = 0x7F;
// C1 controls are U+0080 to U+009F: in UTF-8, C2h followed by the code point's own byte.
constexpr uint8_t C1Lead = 0xC2, LastC1Follower = 0x9F;

void AppendHex(std::string& out, const char* form, unsigned value) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, form, value);
  out += escaped;
}

}  // namespace

size_t Utf8SequenceLength(std::string_view text, size_t at) {
  // Bytes past the end read as 0, which no follower range admits, so a sequence cut short by the
  // end returns 0.
  const auto byte = [&](size_t i) { return at + i < text.size() ? uint8_t(text[at + i]) : uint8_t{0}; };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range of the byte after the lead
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // shorter forms are overlong
    if (lead == 0xED) high = 0x9F;  // D800h to DFFFh are surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // above 10FFFFh
  } else {
    return 0;
  }
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

std::string ShownText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const uint8_t c = uint8_t(text[at]);
    const size_t length = Utf8SequenceLength(text, at);
    if (length == 0) {
      // Only this byte is consumed, so E2 82 41 gives \xe2\x82A and the valid A survives.
      AppendHex(out, "\\x%02x", c);
      at += 1;
      continue;
    }
    // Doubled, so that a backslash in the text cannot be mistaken for the start of an escape.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < FirstPrintable || c == Delete) {
      // Reading at + 1 stays inside the text: a C2h lead with a nonzero length has its follower.
      AppendHex(out, "\\x%02x", c);
    } else if (c == C1Lead && uint8_t(text[at + 1]) <= LastC1Follower) {
      AppendHex(out, "\\u%04x", uint8_t(text[at + 1]));  // the follower is the code point
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

void PrintMessage(std::FILE* stream, std::string_view prefix, std::string_view text) {
  const std::string line = std::string(prefix) + ShownText(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stream);
}
