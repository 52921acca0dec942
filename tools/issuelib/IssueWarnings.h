// What the reader will show otherwise than an issue's maker may expect. These are not
// faults: the issue works, and the commands say them on standard error without changing
// their exit status.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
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

// What the characters of `text` that the reader acts on instead of showing their glyphs do:
// the console's bell, backspace, line feed and carriage return, and in a screen (`screen`)
// the ANSI interpreter's form feed too. Empty when it holds none.
std::string ControlCharacterNote(std::string_view text, bool screen);

// One warning for each line that holds any, naming it by its number from 1.
std::vector<std::string> ControlCharacterWarnings(const std::vector<std::string>& lines, bool screen);

// The same for a content record: its title and author, which the article reader shows too,
// and its lines.
std::vector<std::string> RecordControlCharacterWarnings(const ContentRecord& record, bool screen);

// What the tool keeps of a song whose one pass plays `seconds` (infinite, or not a number, for
// one that never ends), longer than KeptMusic's: `kept` names what keeps it.
std::string KeptMusicNote(double seconds, const std::string& kept);

// A module beyond KeptMusic, in length or in channels: what extract and web keep of it. Nothing
// for one within it, or one the player refuses (a fault of its own).
std::vector<std::string> MusicWarnings(std::span<const uint8_t> module);

// The warnings of an issue's files, as far as they tell: article lines longer than
// LongestArticleLine, what each screen's show does (ScreenRecordNotes), and the music's. A
// file that is a symbolic link is read only when `links` says to follow it.
std::vector<std::string> IssueWarnings(const std::string& directory, Links links);
