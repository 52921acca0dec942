// The music from its score: a text of instruments, phrases, patterns and an order
// (issue/music/SCORE.md describes it) made into a 4-channel "M.K." module whose samples are
// synthesized from the instruments' descriptions, so no recorded sound goes into the issue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "issuelib/Score.h"

// False with `error` as "line N: what is wrong".
bool ReadScore(const std::string& text, Score& score, std::string& error);

// The module's bytes: song name, 31 sample headers, the order, the "M.K." tag, the patterns
// in the order they are first played, then the 8-bit signed sample data. The same score
// always gives the same bytes. False with `error` naming the score's line when something
// does not fit the format (a sample too long, no room for an effect the module needs).
bool WriteModule(const Score& score, std::vector<uint8_t>& module, std::string& error);

// ReadScore, then WriteModule; `module` is left as it was on an error.
bool ComposeModule(const std::string& scoreText, std::vector<uint8_t>& module, std::string& error);
