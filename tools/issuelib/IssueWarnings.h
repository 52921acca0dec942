// What the reader will show otherwise than an issue's maker may expect. These are not
// faults: the issue works, and the commands say them on standard error without changing
// their exit status.
#pragma once

#include <string>
#include <vector>

#include "issuelib/InputFile.h"
#include "viewers/ArticleReader.h"
#include "viewers/Records.h"

// The longest article line that keeps to one row of the article reader's window. The window
// is 73 columns wide, and a line that fills it makes the console wrap: writing its last
// column moves the cursor on to the next row, and the line end that follows moves it once
// more, so even a line of exactly 73 characters takes two rows. The lines below it move
// down a row, and a full view loses its top line.
constexpr int LongestArticleLine = ArticleTextWidth - 1;  // 72

// An article's lines longer than LongestArticleLine, one warning each, naming the line by
// its number from 1.
std::vector<std::string> ArticleWidthWarnings(const std::vector<std::string>& lines);

// The warnings of an issue's archives, as far as their records tell: article lines longer
// than LongestArticleLine, and what each screen's show does (ScreenRecordNotes). An archive
// that is a symbolic link is read only when `links` says to follow it.
std::vector<std::string> IssueWarnings(const std::string& directory, Links links);
