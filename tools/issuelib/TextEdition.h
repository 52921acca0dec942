// The text edition of an issue: its articles as one page of plain HTML, text.html beside the
// reader's page, for a browser without JavaScript or WebAssembly, a screen reader or a search
// engine. The contents are the four content menus with their titles as the reader shows
// them; each article is a section of its text with a link that opens it in the reader
// (index.html#open=M.I); the ANSI screens and the pictures are listed with links that open
// them there, as they are pictures and have no text to give.
//
// One page rather than one per article: the issue reads from top to bottom as the magazine's
// articles do, finding a word searches all of it, it is saved whole, and the page of the
// reader links to it by one name. The articles are 80-column text-mode pages, so each keeps
// its lines where they draw (boxes, tables, banners, indented or aligned text) and runs of
// plain prose become paragraphs that wrap to the reader's screen.
#pragma once

#include <string>
#include <vector>

#include "issuelib/InputFile.h"
#include "viewers/Records.h"

inline constexpr const char* TextEditionName = "text.html";

// An article's text as the page holds it, HTML-escaped: paragraphs (<p>) for runs of prose
// lines, preformatted blocks (<pre>) for the rest. The characters that the console acts on
// (bell, backspace, line feed, carriage return) and the escape sequences that colour ANSI
// text are dropped; every other code shows as its glyph in code page 437, as the reader draws it.
std::string ArticleHtml(const ContentRecord& record);

// The page for the issue in `directory`: the articles of ZARPH.TDF and the titles file, found
// as the reader finds them and opened as `links` says, with the menus built as the reader
// builds them. False with `error` when a file cannot be read; a record a menu shows that the
// archive lacks (where the reader stops with a runtime error) is said on the page and in
// `warnings`.
bool MakeTextEdition(const std::string& directory, Links links, std::string& html, std::vector<std::string>& warnings,
                     std::string& error);
