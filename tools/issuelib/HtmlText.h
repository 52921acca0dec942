// Text from an issue written into an HTML page: always as text, never as markup.
#pragma once

#include <string>
#include <string_view>

// `utf8` as the text of an element or the value of a quoted attribute: &, <, >, " and '
// become references; the controls (C0 but the line feed, DEL and C1) are dropped, as are the
// embeddings, overrides and isolates that would reorder the page's text around them (U+202A
// to U+202E, U+2066 to U+2069); each byte that is not part of valid UTF-8 becomes U+FFFD.
std::string HtmlText(std::string_view utf8);
