// A strict model of a terminal for the frame tests: it takes the few sequences the terminal
// host sends (cursor position, colours, cursor shape and visibility, clearing) and printable
// UTF-8, and reports anything else, so a control byte that slipped through fails a test.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/TerminalFrame.h"

struct ModelCell {
  char32_t Glyph = U' ';
  std::string Foreground = "default", Background = "default";
};

class TerminalModel {
 public:
  TerminalModel(int columns, int rows);

  // Interprets `bytes`; false with `problem` set at the first thing the host must not send.
  bool Apply(std::string_view bytes, std::string& problem);

  const ModelCell& At(int column, int row) const { return cells_[size_t(row * columns_ + column)]; }
  // The glyphs of one row as UTF-8, trailing blanks removed.
  std::string RowText(int row) const;

  int CursorColumn = 0, CursorRow = 0;
  bool CursorVisible = true;
  int CursorStyle = 0;  // the DECSCUSR number last set
  int GlyphsPrinted = 0;
  int Scrolled = 0;  // lines scrolled off the top by line feeds

 private:
  bool Csi(std::string_view body, char final, std::string& problem);
  bool Sgr(std::string_view parameters, std::string& problem);
  bool Print(char32_t glyph, std::string& problem);
  void LineFeed();

  int columns_, rows_;
  std::vector<ModelCell> cells_;
  std::string foreground_ = "default", background_ = "default";
  bool pendingWrap_ = false;
};

// The colours a terminal cell should show, in the model's notation.
std::string ExpectedColour(const TerminalCell& cell, Rgb colour, ColourDepth depth);

// Whether the model shows `frame`: every glyph and background, the foreground of every cell
// that is not blank, and the cursor. Names the first difference in `difference`.
bool ModelShows(const TerminalModel& model, const TerminalFrame& frame, ColourDepth depth, std::string& difference);
