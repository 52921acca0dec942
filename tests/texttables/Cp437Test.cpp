// The code page 437 glyph table and the conversions built on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "texttables/Cp437.h"

namespace {

// The chart as the screen shows it, one row of 16 glyphs per line, 00h drawn as a blank and
// FFh as a no-break space.
const char* const ChartRows[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",
    "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",
    " !\"#$%&'()*+,-./",
    "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO",
    "PQRSTUVWXYZ[\\]^_",
    "`abcdefghijklmno",
    "pqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅ",
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",
    "áíóúñÑªº¿⌐¬½¼¡«»",
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
    "αßΓπΣσµτΦΘΩδ∞φε∩",
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};

// A code is row * 16 + column, so row 12, column 4 is C4h, the horizontal line. Comparing whole
// rows checks the glyphs and their UTF-8 bytes together.
TEST(Cp437Table, EveryRowOfTheChartComesOutAsUtf8) {
  for (int row = 0; row < 16; ++row) {
    std::string text;
    for (int column = 0; column < 16; ++column) {
      AppendCp437AsUtf8(text, static_cast<uint8_t>(row * 16 + column));
    }
    EXPECT_EQ(text, ChartRows[row]) << "row " << std::hex << row << "x";
  }
}

TEST(Cp437Table, AppendKeepsWhatIsAlreadyThere) {
  std::string text = "x";
  AppendCp437AsUtf8(text, 0xC4);
  AppendCp437AsUtf8(text, 'y');
  EXPECT_EQ(text, "x─y");
}

TEST(Cp437Table, SpotValuesFromTheChart) {
  // Several of these have look-alikes elsewhere in Unicode, so they are pinned by number.
  const struct {
    uint8_t Code;
    char32_t Glyph;
  } cases[] = {
      {0x00, 0x0020}, {0x01, 0x263A}, {0x07, 0x2022}, {0x0A, 0x25D9}, {0x1F, 0x25BC},
      {0x20, 0x0020}, {0x41, 0x0041}, {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9E, 0x20A7},
      {0xB0, 0x2591}, {0xC4, 0x2500}, {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xE6, 0x00B5},
      {0xF9, 0x2219}, {0xFA, 0x00B7}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const auto& c : cases) {
    // The codes are uint8_t, which a stream would print as characters, hence the int in the
    // message.
    EXPECT_EQ(static_cast<uint32_t>(Cp437ToUnicode(c.Code)), static_cast<uint32_t>(c.Glyph))
        << "code " << std::hex << int(c.Code);
  }
}

TEST(Cp437Table, NoCodeShowsAsAControlCharacter) {
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(code));
    // The two ranges are the controls below 20h and those from 7Fh to 9Fh. FFh shows as U+00A0,
    // the first value past the second range.
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << "code " << code;
  }
}

TEST(Cp437Table, EveryCodeFrom01hRoundTrips) {
  // Starts at 1 because 00h and 20h both show as a blank and the way back can give just one of
  // them. The ASSERT has to come before the optional is dereferenced.
  for (int code = 1; code < 256; ++code) {
    const std::optional<uint8_t> back = UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(code)));
    ASSERT_TRUE(back.has_value()) << "code " << code;
    EXPECT_EQ(*back, code);
  }
}

TEST(Cp437Table, BlankGoesBackTo20hNot00h) {
  EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
  EXPECT_EQ(UnicodeToCp437(U' '), std::optional<uint8_t>(0x20));
}

// Stops before 7Fh: that code shows as U+2302, so the character U+007F is not in the code page.
TEST(Cp437Table, PrintableAsciiIsItself) {
  for (char32_t c = 0x20; c < 0x7F; ++c) {
    EXPECT_EQ(UnicodeToCp437(c), std::optional<uint8_t>(static_cast<uint8_t>(c))) << int(c);
  }
}

TEST(Cp437Table, CharactersTheCodePageLacks) {
  // Controls, look-alikes of characters it does have (Greek mu beside the micro sign, beta
  // beside the sharp s), a letter of other Western code pages, and characters far beyond.
  const char32_t missing[] = {0x0000, 0x0001, 0x000A, 0x001B, 0x007F, 0x0080, 0x009B,
                              0x03BC, 0x03B2, 0x00F8, 0x20AC, 0x2028, 0xFFFD, 0x1F600};
  // The argument is a Unicode value, not a code. U+0001 is refused although code 01h exists,
  // because that code stands for the glyph U+263A.
  for (char32_t c : missing) {
    EXPECT_FALSE(UnicodeToCp437(c).has_value()) << std::hex << uint32_t(c);
  }
}

TEST(Cp437Text, ConvertsValidUtf8) {
  // Some expected strings are split after an escape because \x takes in all the hex digits that
  // follow, so \x80 and the letter a would run together. The note glyph becomes 0Dh, so converted
  // text can hold bytes that look like line ends.
  const struct {
    const char* Utf8;
    std::string Cp437;
  } cases[] = {
      {"", ""},
      {"Plain ASCII ~!", "Plain ASCII ~!"},
      {"Ça été", "\x80" "a \x82t\x82"},
      {"░▒▓█", "\xB0\xB1\xB2\xDB"},
      {"┌─┐", "\xDA\xC4\xBF"},
      {"☺♪⌂", "\x01\x0D\x7F"},
      {"α∙·■", "\xE0\xF9\xFA\xFE"},
      {"a\u00A0b", "a\xFF" "b"},
  };
  for (const auto& c : cases) {
    // Starts filled to show that a conversion replaces the old text, even when the input is empty.
    std::string out = "previous";
    std::string error;
    EXPECT_TRUE(Utf8ToCp437(c.Utf8, out, error)) << c.Utf8 << ": " << error;
    EXPECT_EQ(out, c.Cp437) << c.Utf8;
  }
}

TEST(Cp437Text, RefusesWhatItCannotConvert) {
  // Both mentions must appear in the message. Offsets count bytes, not characters: the emoji after
  // é is at byte 2 because é takes two. For a broken sequence the offset is that of its first
  // byte, so x, C3h and a bracket give byte 1.
  const struct {
    const char* Utf8;
    const char* ErrorMentions[2];
  } cases[] = {
      // characters the code page lacks, named with their offset
      {"price 5€", {"U+20AC", "at byte 7"}},
      {"€", {"\"€\"", "at byte 0"}},
      {"line\nbreak", {"U+000A", "at byte 4"}},
      {"é😀", {"U+1F600", "at byte 2"}},
      {"μ", {"U+03BC", "no code page 437 form"}},
      // malformed UTF-8
      {"\x80", {"malformed UTF-8", "at byte 0"}},
      {"ab\xC3", {"malformed UTF-8", "at byte 2"}},
      {"x\xC3(", {"malformed UTF-8", "at byte 1"}},
      {"\xE2\x94", {"malformed UTF-8", "at byte 0"}},
      {"\xC0\x80", {"malformed UTF-8", "0xC0"}},
      {"\xE0\x80\xA0", {"malformed UTF-8", "overlong"}},
      {"ok\xED\xA0\x80", {"malformed UTF-8", "at byte 2"}},
      {"\xF4\x90\x80\x80", {"malformed UTF-8", "U+10FFFF"}},
      {"\xFF", {"malformed UTF-8", "0xFF"}},
  };
  for (const auto& c : cases) {
    // Several cases have a good start before the fault, such as "line" before the line feed; none
    // of it may reach the output.
    std::string out = "untouched";
    std::string error;
    EXPECT_FALSE(Utf8ToCp437(c.Utf8, out, error)) << c.Utf8;
    EXPECT_EQ(out, "untouched") << c.Utf8;
    for (const char* mention : c.ErrorMentions) {
      EXPECT_NE(error.find(mention), std::string::npos) << "\"" << error << "\" lacks " << mention;
    }
  }
}

}  // namespace
