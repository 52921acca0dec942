// What the reader will show otherwise than an issue's maker may expect. These are not
// faults: the issue works, and the commands say them on standard error without changing
// their exit status.
#pragma once

#include <string>
#include <vector>

#include "viewers/Records.h"

// An article's lines wider than the article reader's text window (they wrap and push the
// rest of the view down), one warning each, naming the line by its number from 1.
std::vector<std::string> ArticleWidthWarnings(const std::vector<std::string>& lines);

// The warnings of an issue's archives, as far as their records tell: article lines wider
// than the window, and what each screen's show does (ScreenRecordNotes).
std::vector<std::string> IssueWarnings(const std::string& directory);
