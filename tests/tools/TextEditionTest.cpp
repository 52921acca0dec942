// The text edition's pieces: text from an issue written into HTML only as text, and an
// article's 80-column lines laid out as paragraphs and preformatted blocks.
#include "issuelib/TextEdition.h"

#include <gtest/gtest.h>

#include <span>

#include "issuelib/HtmlText.h"
#include "issuelib/IssueFormats.h"

namespace {

// Covers code points up to U+FFFF, in one to three bytes, which is enough for the range tested
// below. U+202A gives E2h 80h AAh: 202Ah >> 12 is 2, the middle six bits are 0 and the low six are
// 2Ah.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
  return out;
}

// The lines go through the record's encoding and back, so ArticleHtml gets them as a stored
// article would hand them over, in code page 437 and not in UTF-8.
std::string ArticleOf(const std::vector<std::string>& lines) {
  const std::vector<uint8_t> bytes = EncodeContentRecord("Title", "Author", lines);
  ContentRecord record;
  DecodeContentRecord(std::span<const uint8_t, ContentRecordSize>(bytes.data(), ContentRecordSize), record);
  return ArticleHtml(record);
}

}  // namespace

TEST(HtmlText, MarkupControlsAndBrokenBytesNeverReachThePage) {
  struct Case {
    const char* What;
    std::string Text, Html;
  };
  // Controls are dropped and not replaced, so of a colour sequence only the escape byte goes and
  // its "[31m" stays as harmless-looking text. Broken UTF-8 gives one U+FFFD (EFh BFh BDh) for
  // each byte: the two bytes of a sequence cut short give two.
  const Case cases[] = {
      {"markup", "<script>alert(\"x\")</script>", "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;"},
      {"an ampersand and an entity's look", "R&D &amp;", "R&amp;D &amp;amp;"},
      {"an attribute's way out", "' onmouseover='x", "&#39; onmouseover=&#39;x"},
      {"controls, the line feed kept", "a\x1b[31mb\x07\tc\r\nd\x7f", "a[31mbc\nd"},
      {"C1 controls", "a\xc2\x80\xc2\x9b" "b\xc2\x9f", "ab"},
      {"the characters after C1", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
      {"text of three and four bytes", "\xe2\x94\x8c\xf0\x9f\x8e\xb5", "\xe2\x94\x8c\xf0\x9f\x8e\xb5"},
      {"a byte of no UTF-8", "a\xffz", "a\xef\xbf\xbdz"},
      {"a sequence cut short", "a\xe2\x80", "a\xef\xbf\xbd\xef\xbf\xbd"},
      {"an overlong less-than", "\xc0\xbc", "\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlText(c.Text), c.Html) << c.What;
}

// Every character around the directional ones: only the embeddings, overrides and isolates go.
TEST(HtmlText, DropsExactlyTheDirectionalFormattingCharacters) {
  // Of these 256 characters nine must go, five embeddings and overrides and four isolates.
  // Neighbours such as U+200E and U+2065 must stay, so a range drawn too wide fails as well as one
  // too narrow.
  for (char32_t c = 0x2000; c <= 0x20FF; ++c) {
    const bool directional = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    EXPECT_EQ(HtmlText("a" + Utf8(c) + "b"), directional ? "ab" : "a" + Utf8(c) + "b") << std::hex << unsigned(c);
  }
}

TEST(ArticleHtml, ProseBecomesParagraphsAndWhatIsLaidOutKeepsItsLines) {
  struct Case {
    const char* What;
    std::vector<std::string> Lines;  // code page 437
    std::string Html;
  };
  // 66 characters long: the next line's first word would not have fitted in the 80 columns, so the
  // line end after it counts as wrapping and gets no <br>.
  const std::string wide = "Every line of this paragraph runs close to the margin of the text,";
  // A line end in prose becomes <br> only where the line stops early: "Greets to:" had room for
  // "the", so its break was meant. Box characters, indentation, columns, list marks, rules and
  // leaders each make a line preformatted, and neighbouring lines of that kind share one <pre>.
  // Colour sequences vanish whole, even when the line's end cuts them. Bell, backspace, carriage
  // return and line feed are dropped, while a control such as 01h turns into its code page glyph
  // and makes the line preformatted.
  const Case cases[] = {
      {"wrapped prose, one paragraph", {wide, "and the last line ends short."},
       "<p>" + wide + "\nand the last line ends short.</p>\n"},
      {"a blank line between paragraphs", {"One.", "", "", "Two."}, "<p>One.</p>\n<p>Two.</p>\n"},
      {"a break well before the margin, kept", {wide, "Greets to:", "the crew"},
       "<p>" + wide + "\nGreets to:<br>\nthe crew</p>\n"},
      {"a box, then prose", {"\xda\xc4\xbf", "\xb3 x \xb3", "\xc0\xc4\xd9", "After."},
       "<pre>\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90\n\xe2\x94\x82 x \xe2\x94\x82\n\xe2\x94\x94\xe2\x94\x80\xe2\x94\x98</pre>\n"
       "<p>After.</p>\n"},
      {"indented lines, the blank between them kept and the last dropped", {"  one", "", "  two", "", "Prose."},
       "<pre>  one\n\n  two</pre>\n<p>Prose.</p>\n"},
      {"columns", {"Code        the developers", "Music       the composer"},
       "<pre>Code        the developers\nMusic       the composer</pre>\n"},
      {"a list", {"- one", "- two", "1. three"}, "<pre>- one\n- two\n1. three</pre>\n"},
      {"a rule and a leader", {"Title", "-----", "Code ......... us"}, "<p>Title</p>\n<pre>-----\nCode ......... us</pre>\n"},
      {"the blanks at a line's end", {"Text.   ", "  "}, "<p>Text.</p>\n"},
      {"markup in prose and in a block", {"a <b> & \"c\"", " <i>"},
       "<p>a &lt;b&gt; &amp; &quot;c&quot;</p>\n<pre> &lt;i&gt;</pre>\n"},
      {"colour escape sequences", {"\x1b[1;31mRed\x1b[0m and \x1b[5mnot\x1b", "cut \x1b[3"}, "<p>Red and not\ncut</p>\n"},
      {"what the console acts on", {"Bell\x07 back\x08 cr\r lf\n."}, "<p>Bell back cr lf.</p>\n"},
      {"a control's glyph, as the reader draws it", {"\x01 and \x1a"}, "<pre>\xe2\x98\xba and \xe2\x86\x92</pre>\n"},
      {"letters of the code page", {"Caf\x82 na\x8bve"}, "<p>Caf\xc3\xa9 na\xc3\xafve</p>\n"},
      {"nothing but blanks", {"", "   ", ""}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ArticleOf(c.Lines), c.Html) << c.What;
}
