// ANSI art to the lines of a screen record, and back. What an artist's file draws is known
// only by drawing it, so the importer draws it on a page of the reader's own console and
// interpreter and makes the record from that drawing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/Platform.h"
#include "viewers/Records.h"

// ANSI art as artists save it, to record lines of at most 80 bytes whose show leaves on the
// screen, cell for cell, what the file draws on a cleared 80 x 25 screen: its bytes up to
// the end-of-file mark (1Ah) or the SAUCE record, each LF a line end. A file whose own rows
// already show that is kept row for row (so an exported screen comes back unchanged); any
// other is written anew from the drawing. More than 300 lines is an error. `warnings` gets
// one line for each thing the reader will show otherwise than the artist may expect (the
// art scrolls, iCE colours blink, a SAUCE font or width is ignored). The importer uses the
// emulated machine for its page.
bool ImportAnsi(std::string_view bytes, std::vector<std::string>& lines, std::vector<std::string>& warnings,
                std::string& error);
bool ImportAnsi(std::string_view bytes, std::vector<std::string>& lines, std::string& error);
std::string ExportAnsi(const ContentRecord& record);

// The screen as `bytes` draw it whole on a cleared page, as ImportAnsi takes it.
TextScreen DrawAnsiFile(std::string_view bytes);

// The text screen the show leaves after drawing `lines`, before its prompt, on a fresh run.
TextScreen ShowAnsiLines(const std::vector<std::string>& lines);

// What the reader will do with a screen record that its maker may not expect: its show
// scrolls, or leaves the loading line. One line each, for `check`. (Whether blinking cells
// were meant as iCE colours the record cannot tell.)
std::vector<std::string> ScreenRecordNotes(const ContentRecord& record);
