// The manual pages give the project's version in their footer, read from the source tree as
// installed: the version is written in the page, so it must follow the project's.
#include <gtest/gtest.h>

#include <sstream>

#include "support/TestFiles.h"

TEST(ManPages, TheFooterGivesTheProjectsVersion) {
  for (const char* page : {"zarph.1", "zarph-issue.1"}) {
    std::istringstream text(ReadWholeFile(std::string(ZARPH_SOURCE_DIR "/docs/man/") + page));
    std::string line, title;
    while (std::getline(text, line) && title.empty()) {
      if (line.rfind(".TH ", 0) == 0) title = line;
    }
    // .TH NAME SECTION DATE SOURCE MANUAL: the source is "zarph VERSION".
    EXPECT_NE(title.find(" \"zarph " ZARPH_PROJECT_VERSION "\" "), std::string::npos) << page << ": " << title;
  }
}
