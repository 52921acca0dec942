/*
 * Finds the pictures directory in the text of a user directories file. Each line is parsed on its
 * own, with $HOME expanded and escapes undone, and lines that do not give a complete absolute path
 * are passed over. The result is empty when no line does.
 */
#include "hosts/window/UserDirs.h"

#include <sstream>
#include <string_view>

namespace {

constexpr std::string_view PicturesKey = "XDG_PICTURES_DIR=";
constexpr std::string_view HomeVariable = "$HOME";

// The value of one line in the form the file's writers use, XDG_PICTURES_DIR="$HOME/Pictures"
// or XDG_PICTURES_DIR="/some/path", with \" and \\ escaped; false for any other line.
bool ReadPicturesLine(std::string_view line, const std::string& home, std::string& path) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (line.substr(0, PicturesKey.size()) != PicturesKey) return false;
  line.remove_prefix(PicturesKey.size());
  if (line.empty() || line.front() != '"') return false;
  line.remove_prefix(1);
  std::string value;
  // $HOME counts only as a whole name: "$HOMEWORK/x" stays unexpanded and is then refused for not
  // starting with a slash.
  if (line.substr(0, HomeVariable.size()) == HomeVariable &&
      (line.size() == HomeVariable.size() || line[HomeVariable.size()] == '/' || line[HomeVariable.size()] == '"')) {
    // With an empty home, "$HOME/Pictures" would turn into "/Pictures".
    if (home.empty()) return false;
    value = home;
    line.remove_prefix(HomeVariable.size());
  }
  bool closed = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      value += line[++i];
    } else if (line[i] == '"') {
      closed = true;
      break;
    } else {
      value += line[i];
    }
  }
  if (!closed || value.empty() || value.front() != '/') return false;
  path = value;
  return true;
}

}  // namespace

std::string PicturesDirectoryFromUserDirs(const std::string& text, const std::string& home) {
  std::istringstream lines(text);
  std::string line, found;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string path;
    // The last usable line wins; a malformed one after it leaves it standing.
    if (ReadPicturesLine(line, home, path)) found = path;
  }
  return found;
}
