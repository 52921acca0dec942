// The article reader.
#pragma once

#include <cstdint>

// The text window's columns on the screen. A line wider than the window wraps inside it.
constexpr int ArticleWindowLeft = 4, ArticleWindowRight = 76;
constexpr int ArticleTextWidth = ArticleWindowRight - ArticleWindowLeft + 1;  // 73

// The view: the line in the window's first row, the last line, and the line to draw next.
extern int16_t TopLine;
extern int16_t LastLine;
extern int16_t NextLine;

void ShowArticle(uint8_t recordNumber);
void LoadArticle(uint8_t recordNumber);
void DrawArticleLines();
void DrawArticleHeader();
// The bar's percentage for a view whose next line is `nextLine`: rounded, a half going up.
int ArticlePercentage(int nextLine, int lineCount);
