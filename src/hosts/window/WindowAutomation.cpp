/*
 * Turns environment variables into the window host's automation settings, and picks the file path
 * for a screenshot the user asks for. The path is built by trying candidate folders in order, each
 * checked on disk, then adding a local time stamp and, if needed, a counter. Nothing is kept
 * between calls, so the environment and disk are read afresh.
 */
#include "hosts/window/WindowAutomation.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "hosts/window/UserDirs.h"

namespace {

constexpr int64_t KeyGapMs = 1000;  // between two keys when the script says nothing, as headless
constexpr int MaxNameTries = 1000;

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// The desktop's own record of its folders, where $XDG_CONFIG_HOME (else ~/.config) puts it.
std::string UserDirsText() {
  std::string file;
  // A relative XDG_CONFIG_HOME is passed over as if unset, and HOME decides.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    file = std::string(config) + "/user-dirs.dirs";
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    file = std::string(home) + "/.config/user-dirs.dirs";
  } else {
    return "";
  }
  std::ifstream in(file);
  std::ostringstream text;
  // A file that cannot be opened adds nothing here, so the result is "" and the caller falls
  // through to its next folder.
  text << in.rdbuf();
  return text.str();
}

std::string PicturesDirectory() {
  if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg != nullptr && IsDirectory(xdg)) return xdg;
  const char* home = std::getenv("HOME");
  if (const std::string listed = PicturesDirectoryFromUserDirs(UserDirsText(), home != nullptr ? home : "");
      IsDirectory(listed)) {
    return listed;
  }
  if (home != nullptr && IsDirectory(std::string(home) + "/Pictures")) {
    return std::string(home) + "/Pictures";
  }
  return ".";
}

}  // namespace

bool ReadWindowAutomation(WindowAutomation& automation, std::string& error) {
  if (const char* shots = std::getenv("ZARPH_WINDOW_SHOTS")) automation.ShotDirectory = shots;
  const char* keys = std::getenv("ZARPH_WINDOW_KEYS");
  // Without a script Script stays empty, which is success; ShotDirectory is already set by then.
  if (keys == nullptr) return true;
  KeyScript script;
  if (!ParseKeyScript(keys, KeyGapMs, script, error)) return false;
  automation.Script = std::move(script);
  return true;
}

std::string ScreenshotPath() {
  const std::string directory = PicturesDirectory();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The stamp takes 17 characters and the terminating null.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  const std::string base = directory + "/zarph-" + stamp;
  std::string path = base + ".png";
  // A second shot within the same second gets "-2", the next "-3"; the bound keeps the loop
  // finite.
  for (int n = 2; Exists(path) && n < MaxNameTries; ++n) path = base + "-" + std::to_string(n) + ".png";
  return path;
}
