// Exports an issue's six data files as sources: articles as UTF-8 text, screens as .ans
// (and as PNG, drawn as the reader draws them), pictures and the intro as PNG in the issue's
// palette, the palette as text, the music as the module and as a WAV of one pass through the
// song (at most KeptMusic's length), and a catalogue from which zarph-issue build makes the
// archives again.
#pragma once

#include <string>
#include <vector>

#include "issuelib/InputFile.h"

// The output is written as OutputFolder writes: all of it, or nothing; `replace` lets OUTDIR
// hold anything, and replaces it whole. The issue's files that are symbolic links are refused
// unless `links` says to follow them. `warnings` gets what the sources cannot hold as the
// issue has it.
bool ExtractIssue(const std::string& directory, const std::string& output, bool replace, Links links,
                  std::vector<std::string>& warnings, std::string& error);
