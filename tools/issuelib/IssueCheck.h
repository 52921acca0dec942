// Checks an issue's six data files against their formats and against what the reader's menus
// show; one line per fault, naming the file, the record and the field.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> CheckIssue(const std::string& directory);
