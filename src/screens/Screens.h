// The screens built into the program and the small drawing routines the shell and the
// viewers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc/Platform.h"

constexpr size_t ExitLogoSize = 590;

extern const TextScreen MainBackdrop;
extern const TextScreen ArticleBackdrop;
extern const uint8_t ExitLogo[ExitLogoSize];

// Codes of the exit logo's stream.
constexpr uint8_t CrunchLastForeground = 15;   // 0-15: foreground colour
constexpr uint8_t CrunchFirstBackground = 16;  // 16-23: background colour, blink off
constexpr uint8_t CrunchLastBackground = 23;
constexpr uint8_t CrunchLineStep = 24;   // to the start of the next row
constexpr uint8_t CrunchBlankRun = 25;   // k: k + 1 blanks
constexpr uint8_t CrunchCharRun = 26;    // k, ch: k + 1 times ch
constexpr uint8_t CrunchFirstPlain = 27;  // 27-255: the character itself

// Decodes a stream into text screen memory from its first cell. Cells the stream does not
// reach keep what they held; writes stop at the end of the screen.
void DecodeCrunchedScreen(const uint8_t* source, size_t length, uint8_t* destination);

void ShowMainBackdrop();
void ShowArticleBackdrop();
void DrawDialogBox(uint8_t topRow, uint8_t leftColumn, uint8_t width, uint8_t height);
void WriteCentred(std::string_view text);
void ClearToColumn(uint8_t column, uint8_t row, uint8_t lastColumn);
// One pulse of the prompt: six colours, 100 ms each, at column 34 of the screen's row 25
// whatever the window; steps are skipped while a key waits. The window and the cursor in it
// are left as they were.
void PulsePrompt(std::string_view prompt);
