// The pictures folder read from a desktop's user-dirs.dirs, as xdg-user-dir reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "hosts/window/UserDirs.h"
#include "hosts/window/WindowAutomation.h"
#include "support/RunZarph.h"

// Text stands for the whole contents of the file and Home for what $HOME expands to. A later line
// replaces an earlier one only when it is valid itself: "/second" wins over "/first", but the
// relative "Pics" leaves "/first" in place.
TEST(UserDirs, ThePicturesLineNamesTheFolder) {
  struct Case {
    const char* What;
    const char* Text;
    const char* Home;
    const char* Expected;
  };
  const Case cases[] = {
      {"under home", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/ann", "/home/ann/Pictures"},
      {"among the others, with comments",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
       "XDG_MUSIC_DIR=\"$HOME/Musik\"\n",
       "/home/ann", "/home/ann/Bilder"},
      {"absolute", "XDG_PICTURES_DIR=\"/srv/photos\"\n", "/home/ann", "/srv/photos"},
      {"home itself", "XDG_PICTURES_DIR=\"$HOME\"\n", "/home/ann", "/home/ann"},
      {"indented, no last newline, CR LF", "  XDG_PICTURES_DIR=\"$HOME/P\"\r", "/home/ann", "/home/ann/P"},
      {"escaped quote and backslash", "XDG_PICTURES_DIR=\"$HOME/a \\\"b\\\" \\\\c\"\n", "/h", "/h/a \"b\" \\c"},
      {"the last line counts", "XDG_PICTURES_DIR=\"/first\"\nXDG_PICTURES_DIR=\"/second\"\n", "/h", "/second"},
      {"a later bad line leaves the good one", "XDG_PICTURES_DIR=\"/first\"\nXDG_PICTURES_DIR=\"Pics\"\n", "/h",
       "/first"},
      {"relative", "XDG_PICTURES_DIR=\"Pictures\"\n", "/home/ann", ""},
      {"another variable", "XDG_PICTURESQUE_DIR=\"$HOME/P\"\nMY_XDG_PICTURES_DIR=\"/p\"\n", "/h", ""},
      {"commented out", "#XDG_PICTURES_DIR=\"$HOME/P\"\n", "/h", ""},
      {"unquoted", "XDG_PICTURES_DIR=$HOME/P\n", "/h", ""},
      {"unclosed", "XDG_PICTURES_DIR=\"$HOME/P\n", "/h", ""},
      {"another variable than HOME", "XDG_PICTURES_DIR=\"$HOMEDIR/P\"\n", "/h", ""},
      {"no home to expand", "XDG_PICTURES_DIR=\"$HOME/P\"\n", "", ""},
      {"empty", "", "/h", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PicturesDirectoryFromUserDirs(c.Text, c.Home), c.Expected) << c.What;
  }
}

namespace {

// Sets an environment variable for one test and puts back what was there.
class ScopedEnvironment {
 public:
  // Only the pointer to the name is kept, so the name must outlive the object; the tests pass
  // string literals.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because setenv and unsetenv may invalidate what
    // getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    // A null value removes the variable for the test instead of setting it.
    value != nullptr ? setenv(name, value, 1) : unsetenv(name);
  }
  // A variable that was set but empty is set to empty again, and one that did not exist is
  // removed.
  ~ScopedEnvironment() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
  // A copy would put the old value back a second time, perhaps in the middle of another test.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(UserDirs, ScreenshotsGoWhereTheDesktopsFileSays) {
  ScratchIssue scratch;
  const std::string home = scratch.Directory(), pictures = home + "/data/Bilder";
  scratch.MakeDirectory("Bilder");
  std::filesystem::create_directory(home + "/config");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before ScreenshotPath reads it.
  std::ofstream(home + "/config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/data/Bilder\"\n";
  // XDG_PICTURES_DIR has to be absent here, since it would win over the file.
  const ScopedEnvironment noVariable("XDG_PICTURES_DIR", nullptr), config("XDG_CONFIG_HOME", (home + "/config").c_str()),
      user("HOME", home.c_str());
  // rfind from position 0 finds the text only at the very start, so this checks the folder and the
  // prefix and leaves the rest of the name open.
  EXPECT_EQ(ScreenshotPath().rfind(pictures + "/zarph-", 0), 0u) << ScreenshotPath();
  // The environment's own variable comes first, as before.
  const ScopedEnvironment variable("XDG_PICTURES_DIR", (home + "/data").c_str());
  EXPECT_EQ(ScreenshotPath().rfind(home + "/data/zarph-", 0), 0u) << ScreenshotPath();
}
