// The files of the reader's web page, as its build puts them in its folder.
#pragma once

// Copied from the page's folder as they are: its document (the first, the page a link opens),
// its script's modules and the program.
inline constexpr const char* PageFiles[] = {"index.html",       "zarph.js",         "zarph-access.js",
                                            "zarph-audio.js",   "zarph-automation.js", "zarph-display.js",
                                            "zarph-files.js",   "zarph-input.js",   "zarph-load.js",
                                            "zarph.wasm"};
