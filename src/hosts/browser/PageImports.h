// What the page (zarph.js) provides to the program's host. The waits and the end of the run
// pause the program: binaryen's asyncify unwinds its stack to the browser's event loop there,
// and rewinds it when the page calls back (never, for the end).
#pragma once

#include <cstdint>

#define ZARPH_PAGE_IMPORT(name) __attribute__((import_module("host"), import_name(name)))

// Milliseconds on the page's clock (performance.now()).
ZARPH_PAGE_IMPORT("now_ms") double PageNowMs();
// Pauses until the page's clock reaches `ms`, or sooner when a key is waiting.
ZARPH_PAGE_IMPORT("sleep_until") void PageSleepUntil(double ms);
// Pauses for one turn of the browser's event loop, so that the page draws and takes events.
ZARPH_PAGE_IMPORT("yield_now") void PageYield();
// The program ended with `code`: the page finishes the run (zarph_finish) instead of coming
// back here.
[[noreturn]] ZARPH_PAGE_IMPORT("end_run") void PageEndRun(int32_t code);

// One key press the page took, as the window host's keyboard gives it: the key's USB HID
// usage (from KeyboardEvent.code), the letter the layout puts on it ('a'..'z', 0 for none),
// the modifiers (KeyModifier flags) and the text it types (UTF-8, not terminated).
struct PageKey {
  int32_t Usage = 0;
  int32_t Letter = 0;
  uint32_t Modifiers = 0;
  uint32_t TextLength = 0;
  char Text[16] = {};
};
// Takes the oldest key press the page holds into `key`; 0 when none is waiting.
ZARPH_PAGE_IMPORT("take_key") int32_t PageTakeKey(PageKey* key);

// Puts lines firstLine..firstLine + lines - 1 of a frame of 0xAARRGGBB pixels on the page's
// canvas; the rest of the canvas shows what it showed.
ZARPH_PAGE_IMPORT("present")
void PagePresent(const uint32_t* pixels, int32_t width, int32_t height, int32_t firstLine, int32_t lines);
// The text screen as shown, when it or its cursor changed: 25 lines of 80 characters in
// UTF-8 (code page 437's glyphs, as screen dumps show them), each ended by '\n', and the 2000
// attribute bytes; `length` 0 in mode 13h, which has no text. For the page's text mirror,
// which screen readers read, and its title.
ZARPH_PAGE_IMPORT("screen_text")
void PageScreenText(const char* text, uint32_t length, const uint8_t* attributes, int32_t cursorX, int32_t cursorY,
                    int32_t cursorShape);
// The cursor the page blinks over the canvas (on the page's own clock; a key script's run
// draws it into the frames instead): its cell, its scan lines first..last of the cell's 16
// (none when first > last) and its colour, 0xRRGGBB. Sent when any of them changed.
ZARPH_PAGE_IMPORT("cursor")
void PageCursor(int32_t column, int32_t row, int32_t firstLine, int32_t lastLine, uint32_t colour);
// The speaker sounds at `hertz` from now, 0 for off.
ZARPH_PAGE_IMPORT("speaker_tone") void PageSpeakerTone(int32_t hertz);
// A screen dump the key script asked for (`name`), or the one at the end (an empty name).
ZARPH_PAGE_IMPORT("dump") void PageDump(const char* name, uint32_t nameLength, const char* text, uint32_t textLength);
// A message for the person at the page (a malformed key script in the address).
ZARPH_PAGE_IMPORT("report") void PageReport(const char* text, uint32_t length);

#undef ZARPH_PAGE_IMPORT
