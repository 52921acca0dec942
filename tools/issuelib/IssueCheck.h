// Checks an issue's six data files against their formats and against what the reader's menus
// show; one line per fault, naming the file, the record and the field. A file that is a
// symbolic link is a fault unless `links` says to follow it.
#pragma once

#include <string>
#include <vector>

#include "issuelib/InputFile.h"

std::vector<std::string> CheckIssue(const std::string& directory, Links links = Links::Refuse);
