/*
 * Converts between code page 437 bytes and Unicode in both directions, with one glyph table as the
 * source for both. At compile time that table is turned into ready UTF-8 sequences for output and
 * into a list sorted by glyph for look-up. Incoming text is decoded strictly, one character at a
 * time, and each character is then searched for in the sorted list; the first failure ends the
 * conversion with a message. The tables are constants, so calls share no state and need no order.
 */
#include "texttables/Cp437.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace {

// The glyph of each code as the video hardware draws it. Look-alikes worth knowing apart:
// E1h is the sharp s U+00DF, E6h the micro sign U+00B5, F9h the bullet operator U+2219 and
// FAh the middle dot U+00B7.
constexpr std::array<char32_t, 256> Glyphs = {
    // 0x
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    // 1x
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 2x
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    // 3x
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    // 4x
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    // 5x
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    // 6x
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    // 7x
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 8x
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    // 9x
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    // Ax
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // Bx
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    // Cx
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    // Dx
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // Ex
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    // Fx
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// Only the first Length bytes count; there is no terminator, so users must pass the length along.
struct Utf8Glyph {
  std::array<char, 4> Bytes{};
  uint8_t Length = 0;
};

// Expects a valid code point: a table glyph or a character DecodeUtf8 has accepted. The lead
// byte's high bits give the sequence length and each later byte carries six bits. U+2665 takes the
// three-byte branch and gives E2h 99h A5h.
constexpr Utf8Glyph EncodeUtf8(char32_t c) {
  Utf8Glyph glyph;
  auto put = [&glyph](uint32_t byte) { glyph.Bytes[glyph.Length++] = static_cast<char>(byte); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
  return glyph;
}

// Encoded at compile time, so that appending a glyph is one look-up and a copy of one to three
// bytes.
constexpr std::array<Utf8Glyph, 256> Utf8Glyphs = [] {
  std::array<Utf8Glyph, 256> table{};
  for (size_t code = 0; code < table.size(); ++code) table[code] = EncodeUtf8(Glyphs[code]);
  return table;
}();

// Glyph to code, sorted by glyph for binary search. 00h is left out so that U+0020 finds 20h.
constexpr std::array<std::pair<char32_t, uint8_t>, 255> CodesByGlyph = [] {
  std::array<std::pair<char32_t, uint8_t>, 255> table{};
  for (size_t code = 1; code < Glyphs.size(); ++code) {
    // Code 01h goes to slot 0, hence 255 entries for 256 codes.
    table[code - 1] = {Glyphs[code], static_cast<uint8_t>(code)};
  }
  // Pairs compare by glyph first and code second, the order the search in UnicodeToCp437 depends
  // on.
  std::sort(table.begin(), table.end());
  return table;
}();

// Sorting puts equal glyphs side by side, so comparing neighbours finds any duplicate. With one,
// the look-up could return only the lower of the two codes.
static_assert(std::adjacent_find(CodesByGlyph.begin(), CodesByGlyph.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }) ==
                  CodesByGlyph.end(),
              "every code from 01h up has a glyph of its own");

std::string HexByte(uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// Pads to four digits and grows for larger values; even eight digits need only 11 bytes with the
// terminator.
std::string CodePointName(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// Reads one character at `offset`. Overlong forms, surrogates and values past U+10FFFF are
// refused so that every character has exactly one spelling.
bool DecodeUtf8(std::string_view text, size_t offset, char32_t& c, size_t& length,
                std::string& problem) {
  // `offset` must lie inside the text, which the caller's loop condition ensures. The cast keeps
  // bytes from 80h up from turning negative where char is signed.
  const auto lead = static_cast<uint8_t>(text[offset]);
  if (lead < 0x80) {
    c = lead;
    length = 1;
    return true;
  }
  // C0h and C1h could only start overlong two-byte forms, and F5h and up only values past
  // U+10FFFF; 80h to BFh belong inside a sequence.
  if (lead < 0xC2 || lead > 0xF4) {
    problem = lead < 0xC0 && lead >= 0x80 ? "stray continuation byte " + HexByte(lead)
                                          : "byte " + HexByte(lead) + " never occurs in UTF-8";
    return false;
  }
  length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // Keeps the lead byte's payload: five bits for length 2, four for 3, three for 4.
  c = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (offset + i >= text.size()) {
      problem = "the text ends inside the sequence starting " + HexByte(lead);
      return false;
    }
    const auto next = static_cast<uint8_t>(text[offset + i]);
    if ((next & 0xC0) != 0x80) {
      problem = HexByte(lead) + " is followed by " + HexByte(next) + ", not a continuation byte";
      return false;
    }
    c = (c << 6) | (next & 0x3F);
  }
  // Indexed by sequence length: the lowest value that needs that many bytes. E0h 80h 80h decodes
  // to 0, below 800h, and is refused.
  constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < Smallest[length]) {
    problem = "overlong encoding of " + CodePointName(c);
    return false;
  }
  if (c >= 0xD800 && c <= 0xDFFF) {
    problem = "encoded surrogate " + CodePointName(c);
    return false;
  }
  // Lead F4h can still pass the limit: F4h 90h 80h 80h gives 110000h.
  if (c > 0x10FFFF) {
    problem = "value beyond U+10FFFF";
    return false;
  }
  return true;
}

// Control characters are given by number alone, so that an error message never carries them to its
// reader raw.
std::string DescribeCharacter(char32_t c) {
  const std::string number = CodePointName(c);
  const bool printable = c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
  if (!printable) return number;
  const Utf8Glyph glyph = EncodeUtf8(c);
  return '"' + std::string(glyph.Bytes.data(), glyph.Length) + "\" (" + number + ")";
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t code) { return Glyphs[code]; }

void AppendCp437AsUtf8(std::string& out, uint8_t code) {
  const Utf8Glyph& glyph = Utf8Glyphs[code];
  out.append(glyph.Bytes.data(), glyph.Length);
}

std::optional<uint8_t> UnicodeToCp437(char32_t c) {
  // Stored codes start at 1, so a key with code 0 sorts just before its glyph's entry and the
  // search lands on that entry itself.
  const auto found = std::lower_bound(CodesByGlyph.begin(), CodesByGlyph.end(),
                                      std::pair<char32_t, uint8_t>{c, 0});
  if (found == CodesByGlyph.end() || found->first != c) return std::nullopt;
  return found->second;
}

bool Utf8ToCp437(std::string_view utf8, std::string& out, std::string& error) {
  std::string converted;
  // Each character takes at least one byte in and gives exactly one out, so this is enough room.
  converted.reserve(utf8.size());
  for (size_t offset = 0; offset < utf8.size();) {
    char32_t c = 0;
    size_t length = 0;
    std::string problem;
    if (!DecodeUtf8(utf8, offset, c, length, problem)) {
      error = "malformed UTF-8 at byte " + std::to_string(offset) + ": " + problem;
      return false;
    }
    const std::optional<uint8_t> code = UnicodeToCp437(c);
    if (!code) {
      error = DescribeCharacter(c) + " at byte " + std::to_string(offset) +
              " has no code page 437 form";
      return false;
    }
    converted.push_back(static_cast<char>(*code));
    offset += length;
  }
  // Handed over only once the whole text has converted; until then `out` is untouched, so `utf8`
  // may even be a view of it.
  out = std::move(converted);
  return true;
}
