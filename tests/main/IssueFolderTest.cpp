// The check of the data folder that main tells the user about after the run.
#include <gtest/gtest.h>

#include <filesystem>

#include "main/IssueFolder.h"
#include "support/RunZarph.h"

namespace {

struct NoteCase {
  const char* What;
  std::vector<std::string> Files;  // made in the folder
  const char* Expected;            // a part of the note; "" for no note
};

}  // namespace

TEST(IssueFolderNote, SaysSomethingOnlyWhenNoneOfTheSixFilesIsThere) {
  const NoteCase cases[] = {
      {"empty", {}, "no issue was found in "},
      {"other files", {"ZARPH.TXT", "ZARPH.TDF.BAK", "TDF"}, "no issue was found in "},
      {"a directory of the name", {"ZARPH.ADF/"}, ""},
      {"the articles", {"ZARPH.TDF"}, ""},
      {"the music in lower case", {"zarph.003"}, ""},
      {"the palette in mixed case", {"Zarph.002"}, ""},
  };
  for (const NoteCase& c : cases) {
    ScratchIssue issue;
    for (const std::string& file : c.Files) {
      if (file.back() == '/') {
        issue.MakeDirectory(file.substr(0, file.size() - 1));
      } else {
        issue.Put(file, "x");
      }
    }
    const std::string folder = issue.Directory() + "/data";
    const std::string note = IssueFolderNote(folder, "");
    if (*c.Expected == '\0') {
      EXPECT_EQ(note, "") << c.What;
    } else {
      EXPECT_EQ(note.rfind(std::string("zarph: ") + c.Expected + folder + " ", 0), 0u) << c.What << ": " << note;
      EXPECT_NE(note.find("--data"), std::string::npos) << c.What << ": " << note;
      EXPECT_EQ(note.find('\n'), std::string::npos) << c.What << ": one line";
    }
  }
}

TEST(IssueFolderNote, NamesTheInstalledIssueOnlyWhenItExists) {
  ScratchIssue empty, installed;
  const std::string folder = empty.Directory() + "/data", there = installed.Directory() + "/data";
  EXPECT_NE(IssueFolderNote(folder, there).find("such as the sample issue in " + there), std::string::npos);
  const std::string gone = installed.Directory() + "/gone";
  EXPECT_EQ(IssueFolderNote(folder, gone).find(gone), std::string::npos);
  EXPECT_EQ(IssueFolderNote(folder, "").find("such as"), std::string::npos);
}

TEST(IssueFolderNote, AFolderThatCannotBeListedSaysWhy) {
  ScratchIssue issue;
  issue.Put(ArticleFileName, "x");
  // Not a folder: opendir fails as it does for a folder one may not read, with its own reason.
  const std::string notAFolder = issue.Directory() + "/data/ZARPH.TDF";
  const std::string note = IssueFolderNote(notAFolder, "");
  EXPECT_EQ(note.rfind("zarph: cannot read the folder " + notAFolder + ": Not a directory; ", 0), 0u) << note;
  EXPECT_NE(note.find("--data"), std::string::npos) << note;
}
