// The issue tool's messages show outside text so that none of it acts on a terminal.
#include "issuelib/ShownText.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(ShownText, EveryByteAloneIsItselfOrAVisibleEscape) {
  for (int byte = 0; byte < 256; ++byte) {
    // The length is given, so byte 0 makes a string of one zero byte and not an empty one.
    const std::string shown = ShownText(std::string(1, char(byte)));
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(byte));
    // The hex form is the default, and the lines below replace it: byte 1Bh stays \x1b, 0Ah
    // becomes \n and 41h becomes A.
    std::string expected = hex;
    if (byte == '\t') expected = "\\t";
    if (byte == '\n') expected = "\\n";
    if (byte == '\r') expected = "\\r";
    if (byte == '\\') expected = "\\\\";
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') expected = std::string(1, char(byte));
    EXPECT_EQ(shown, expected) << "byte " << byte;  // a lone byte of 80h or more is no UTF-8
  }
}

TEST(ShownText, ControlsAndInvalidUtf8AreEscapedAndTextIsKept) {
  struct Case {
    const char* What;
    std::string Text, Shown;
  };
  const Case cases[] = {
      {"a clipboard sequence", "\x1b]52;c;aGk=\x07", "\\x1b]52;c;aGk=\\x07"},
      {"a screen clear", "\x1b[2J", "\\x1b[2J"},
      {"a line end in a name", "a\nb", "a\\nb"},
      {"a backslash and its escape", "a\\x1b", "a\\\\x1b"},
      {"C1 controls", "\xc2\x80\xc2\x9b\xc2\x9f", "\\u0080\\u009b\\u009f"},
      {"the characters after C1", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
      {"text of three and four bytes", "\xe2\x96\x91\xf0\x9f\x8e\xb5", "\xe2\x96\x91\xf0\x9f\x8e\xb5"},
      {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"an overlong of three bytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"a sequence cut short", "\xe2\x96", "\\xe2\\x96"},
      {"a sequence cut by a control", "\xe2\x1b[", "\\xe2\\x1b["},
      {"a stray follower", "a\x80z", "a\\x80z"},
      {"a zero byte", std::string("a\0b", 3), "a\\x00b"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownText(c.Text), c.Shown) << c.What;
}
