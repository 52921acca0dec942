// The article reader.
#pragma once

#include <cstdint>

// The text window's columns on the screen. A line as wide as the window or wider wraps inside
// it: writing the last column moves the cursor on to the next row.
constexpr int ArticleWindowLeft = 4, ArticleWindowRight = 76;
constexpr int ArticleTextWidth = ArticleWindowRight - ArticleWindowLeft + 1;  // 73

// The view: the line in the window's first row, the last line, and the line to draw next.
extern int16_t TopLine;
extern int16_t LastLine;
extern int16_t NextLine;

// The viewers' state (the reader's, the gallery's target palette, the record buffer) at the
// values the program starts with; every power-on of the machine calls it.
void ResetViewerState();

void ShowArticle(uint8_t recordNumber);
void LoadArticle(uint8_t recordNumber);
void DrawArticleLines();
void DrawArticleHeader();
// The bar's percentage for a view whose next line is `nextLine`: rounded, a half going up.
int ArticlePercentage(int nextLine, int lineCount);
