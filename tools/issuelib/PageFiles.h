// The files of the reader's web page, as its build puts them in its folder.
#pragma once

// Copied from the page's folder as they are; the first is the page a link opens.
inline constexpr const char* PageFiles[] = {"index.html", "zarph.js", "zarph-audio.js", "zarph.wasm"};
