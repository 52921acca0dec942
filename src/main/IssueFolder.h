// Whether the data folder holds an issue at all, told to the user beside the program's own
// screen: a program that finds none of its files just says "Not a mod" or stops with a
// runtime error, which leaves someone starting it for the first time none the wiser.
#pragma once

#include <string>

// One line for standard error when `folder` cannot be listed or holds none of the issue's six
// files (names matched without regard to case, as the program opens them), else "".
// `installedIssue`, when not empty, is offered as an issue to read if it is a folder.
std::string IssueFolderNote(const std::string& folder, const std::string& installedIssue);
