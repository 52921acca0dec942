// The pictures folder a desktop keeps in $XDG_CONFIG_HOME/user-dirs.dirs, read as
// `xdg-user-dir PICTURES` reads it.
#pragma once

#include <string>

// The folder the file's text names in its XDG_PICTURES_DIR line, "$HOME" expanded to `home`;
// "" when no line names one, or when the one it names is not absolute. The last such line
// counts, as the shell that sources the file would have it.
std::string PicturesDirectoryFromUserDirs(const std::string& text, const std::string& home);
