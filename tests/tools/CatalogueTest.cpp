// The catalogue's titles and authors: every code a record's field can hold, said in the
// catalogue and read back as the same byte, and the escape form beside what it leaves alone.
#include "issuelib/Catalogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// A catalogue of one line whose title and author are `title` and `author` as written.
Catalogue Read(const std::string& title, const std::string& author, std::string& error) {
  Catalogue catalogue;
  EXPECT_TRUE(ParseCatalogue("ZARPH.TDF 0 | " + title + " | " + author + " | a.txt\n", catalogue, error)) << error;
  return catalogue;
}

}  // namespace

// All 256 codes, each alone, at the start, between letters and at the end of a field: what
// extract writes reads back as the record held it.
TEST(Catalogue, EveryCodeOfAFieldComesBackAsItWas) {
  for (int code = 0; code < 256; ++code) {
    const std::string c(1, char(code));
    for (const std::string& field : {c, c + "ab", "a" + c + "b", "ab" + c, c + c + c}) {
      std::string error;
      const Catalogue catalogue = Read(CatalogueField(field), CatalogueField(field), error);
      ASSERT_EQ(catalogue.Entries.size(), 1u) << code;
      EXPECT_EQ(catalogue.Entries[0].Title, field) << "code " << code << " written " << CatalogueField(field);
      EXPECT_EQ(catalogue.Entries[0].Author, field) << "code " << code;
    }
  }
}

TEST(Catalogue, FieldsSayWhatTheirGlyphsCannotInTheEscapeForm) {
  const struct {
    std::string Field;    // code page 437
    std::string Written;  // the catalogue's UTF-8
  } cases[] = {
      {"Plain Title", "Plain Title"},
      {"AC|DC", "AC\\x7CDC"},
      {" Lead and trail  ", "\\x20Lead and trail\\x20\\x20"},
      {"   ", "\\x20\\x20\\x20"},
      {std::string("N\0L", 3), "N\\x00L"},
      {"\x07\x0D\xFF", "\u2022\u266A\u00A0"},    // the bell, a carriage return, FFh: their glyphs
      {"C:\\DOS\\x", "C:\\DOS\\x"},               // backslashes that form no escape stay as they are
      {"\\x41 is an A", "\\x5Cx41 is an A"},      // one that would is itself escaped
      {"\\\\x4F", "\\\\x5Cx4F"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CatalogueField(c.Field), c.Written) << c.Written;
    std::string error;
    const Catalogue catalogue = Read(c.Written, "", error);
    ASSERT_EQ(catalogue.Entries.size(), 1u) << c.Written;
    EXPECT_EQ(catalogue.Entries[0].Title, c.Field) << c.Written;
  }
  // An escape counts as the one character it stands for; lower-case digits are read too.
  std::string error;
  EXPECT_EQ(Read("\\x7c\\x7C" + std::string(23, 'x'), "", error).Entries[0].Title, "||" + std::string(23, 'x'));
  Catalogue catalogue;
  EXPECT_FALSE(ParseCatalogue("ZARPH.TDF 0 | \\x7C" + std::string(25, 'x') + " | | a.txt\n", catalogue, error));
  EXPECT_NE(error.find("is longer than 25 characters"), std::string::npos) << error;
}
