/*
 * A small, strict terminal for checking what a program sends. Apply splits the bytes into control
 * sequences, line controls and UTF-8 glyphs, which change the cells, the current colours and the
 * cursor; whatever it does not know is reported as a problem instead of being skipped. ModelShows
 * then compares the result with the frame that was meant to be drawn. Colours are kept as text
 * names, so Sgr and ExpectedColour must spell them alike.
 */
#include "support/TerminalModel.h"

#include <charconv>

#include "texttables/Cp437.h"

namespace {

// An empty or unreadable part counts as 0, so an empty text gives one 0, which lets ESC [m reset
// the colours. "5;" gives 5 and 0.
std::vector<int> Numbers(std::string_view text) {
  std::vector<int> numbers;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t end = std::min(text.find(';', at), text.size());
    int value = 0;
    std::from_chars(text.data() + at, text.data() + end, value);
    numbers.push_back(value);
    at = end + 1;
  }
  return numbers;
}

std::string RgbName(int r, int g, int b) {
  return "rgb(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ")";
}

// Decodes one UTF-8 character at `at`; false on malformed bytes.
bool DecodeUtf8(std::string_view bytes, size_t& at, char32_t& c) {
  // The lead byte's top bits give the length, and 0 marks a byte that cannot start a character. E2
  // 96 88 has length 3: the mask 0F leaves 2, and two steps of six bits make U+2588.
  const auto lead = static_cast<uint8_t>(bytes[at]);
  const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + size_t(length) > bytes.size()) return false;
  c = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(bytes[at + size_t(i)]);
    if ((next & 0xC0) != 0x80) return false;
    c = c << 6 | (next & 0x3F);
  }
  // `at` moves only on success, so the caller's message names the byte where the bad character
  // starts.
  at += size_t(length);
  return true;
}

}  // namespace

TerminalModel::TerminalModel(int columns, int rows)
    : columns_(columns), rows_(rows), cells_(size_t(columns * rows)) {}

// Cells, colours and cursor carry over from one call to the next, but an unfinished sequence or
// character does not: each call must be given whole ones. What came before a problem stays
// applied.
bool TerminalModel::Apply(std::string_view bytes, std::string& problem) {
  size_t at = 0;
  while (at < bytes.size()) {
    const char byte = bytes[at];
    if (byte == '\x1b') {
      if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
        problem = "ESC not followed by [ at byte " + std::to_string(at);
        return false;
      }
      // A byte from 40h to 7Eh ends the sequence. In ESC [2J the body is "2" and the final byte J.
      size_t end = at + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      if (end >= bytes.size()) {
        problem = "unfinished sequence at byte " + std::to_string(at);
        return false;
      }
      if (!Csi(bytes.substr(at + 2, end - at - 2), bytes[end], problem)) return false;
      at = end + 1;
    } else if (byte == '\r') {
      CursorColumn = 0, pendingWrap_ = false, ++at;
    } else if (byte == '\n') {
      // A line feed keeps the column; only a carriage return goes back to the first one.
      LineFeed(), ++at;
    } else {
      char32_t c = 0;
      if (!DecodeUtf8(bytes, at, c)) {
        problem = "malformed UTF-8 at byte " + std::to_string(at);
        return false;
      }
      if (!Print(c, problem)) return false;
    }
  }
  return true;
}

bool TerminalModel::Csi(std::string_view body, char final, std::string& problem) {
  pendingWrap_ = false;
  if (final == 'H') {
    const std::vector<int> n = Numbers(body);
    // Positions are sent counting from 1 and kept from 0, so "1;1" becomes row 0, column 0. Both
    // numbers are required, and one outside the screen is an error here, not clamped to the edge.
    if (n.size() != 2 || n[0] < 1 || n[0] > rows_ || n[1] < 1 || n[1] > columns_) {
      problem = "cursor position outside the terminal: " + std::string(body);
      return false;
    }
    CursorRow = n[0] - 1, CursorColumn = n[1] - 1;
    return true;
  }
  if (final == 'm') return Sgr(body, problem);
  if (final == 'J' && body == "2") {
    // Clearing paints with the colours now set, and the cursor stays where it was.
    for (ModelCell& cell : cells_) cell = {U' ', foreground_, background_};
    return true;
  }
  if ((final == 'h' || final == 'l') && body == "?25") {
    CursorVisible = final == 'h';
    return true;
  }
  if (final == 'q' && body.size() == 2 && body[1] == ' ' && body[0] >= '0' && body[0] <= '6') {
    CursorStyle = body[0] - '0';
    return true;
  }
  problem = "unexpected sequence ESC [" + std::string(body) + final;
  return false;
}

bool TerminalModel::Sgr(std::string_view parameters, std::string& problem) {
  const std::vector<int> n = Numbers(parameters);
  for (size_t i = 0; i < n.size(); ++i) {
    if (n[i] == 0) {
      foreground_ = background_ = "default";
    } else if (n[i] == 39 || n[i] == 49) {
      (n[i] == 39 ? foreground_ : background_) = "default";
    } else if ((n[i] == 38 || n[i] == 48) && i + 2 < n.size() && n[i + 1] == 5) {
      (n[i] == 38 ? foreground_ : background_) = "index(" + std::to_string(n[i + 2]) + ")";
      // Skips the 5 and the index; the loop's own step then passes the 38 or 48. The longer RGB
      // form skips four in the same way, so its parts are not taken for further codes.
      i += 2;
    } else if ((n[i] == 38 || n[i] == 48) && i + 4 < n.size() && n[i + 1] == 2) {
      (n[i] == 38 ? foreground_ : background_) = RgbName(n[i + 2], n[i + 3], n[i + 4]);
      i += 4;
    } else {
      problem = "unexpected colour parameters " + std::string(parameters);
      return false;
    }
  }
  return true;
}

bool TerminalModel::Print(char32_t glyph, std::string& problem) {
  if (glyph < 0x20 || glyph == 0x7F || (glyph >= 0x80 && glyph < 0xA0)) {
    problem = "control character U+" + std::to_string(uint32_t(glyph)) + " sent";
    return false;
  }
  // A glyph in the last column leaves the cursor there and sets this flag. With 80 columns the
  // 80th glyph is accepted and an 81st is a problem, unless a carriage return, line feed or
  // control sequence comes between them.
  if (pendingWrap_) {
    problem = "a glyph past the last column wraps the line";
    return false;
  }
  cells_[size_t(CursorRow * columns_ + CursorColumn)] = {glyph, foreground_, background_};
  ++GlyphsPrinted;
  if (CursorColumn + 1 < columns_) {
    ++CursorColumn;
  } else {
    pendingWrap_ = true;
  }
  return true;
}

void TerminalModel::LineFeed() {
  pendingWrap_ = false;
  if (CursorRow + 1 < rows_) {
    ++CursorRow;
    return;
  }
  // On the bottom row the top line is dropped and a blank one added below, so the cursor's row
  // number stays the same. The new line takes the current background but the default foreground.
  cells_.erase(cells_.begin(), cells_.begin() + columns_);
  cells_.resize(size_t(columns_ * rows_), ModelCell{U' ', "default", background_});
  ++Scrolled;
}

std::string TerminalModel::RowText(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    const char32_t c = At(column, row).Glyph;
    if (c < 0x80) {
      text += char(c);
    } else {
      const auto code = UnicodeToCp437(c);
      // A glyph with no CP437 code adds nothing, so the text after it moves one place to the left.
      if (code) AppendCp437AsUtf8(text, *code);
    }
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Gives the name the model would hold for this colour at this depth. A cell in the terminal's own
// colours is "default" at either depth.
std::string ExpectedColour(const TerminalCell& cell, Rgb colour, ColourDepth depth) {
  if (cell.TerminalColours) return "default";
  if (depth == ColourDepth::Xterm256) return "index(" + std::to_string(NearestXtermColour(colour)) + ")";
  return RgbName(colour.Red, colour.Green, colour.Blue);
}

// `difference` must be empty on entry, since any text in it counts as a mismatch. The first
// mismatch found, row by row, is the one reported.
bool ModelShows(const TerminalModel& model, const TerminalFrame& frame, ColourDepth depth, std::string& difference) {
  for (int row = 0; row < frame.Rows; ++row) {
    for (int column = 0; column < frame.Columns; ++column) {
      const TerminalCell& want = frame.At(column, row);
      const ModelCell& got = model.At(column, row);
      const std::string where = " at column " + std::to_string(column) + ", row " + std::to_string(row);
      // These codes show no ink, so their foreground may differ without being seen; glyph and
      // background must still match.
      const bool blank = want.Code == 0 || want.Code == ' ' || want.Code == 0xFF;
      if (got.Glyph != Cp437ToUnicode(want.Code)) difference = "glyph" + where;
      else if (got.Background != ExpectedColour(want, want.Background, depth)) difference = "background" + where;
      else if (!blank && got.Foreground != ExpectedColour(want, want.Foreground, depth)) difference = "foreground" + where;
      if (!difference.empty()) return false;
    }
  }
  const TerminalCursor& cursor = frame.Cursor;
  // A hidden cursor's place and style are not compared. Style 2 is a steady block and 4 a steady
  // underline.
  if (model.CursorVisible != cursor.Shown) {
    difference = cursor.Shown ? "cursor hidden" : "cursor shown";
  } else if (cursor.Shown && (model.CursorColumn != cursor.Column || model.CursorRow != cursor.Row)) {
    difference = "cursor at column " + std::to_string(model.CursorColumn) + ", row " + std::to_string(model.CursorRow);
  } else if (cursor.Shown && model.CursorStyle != (cursor.Block ? 2 : 4)) {
    difference = "cursor style " + std::to_string(model.CursorStyle);
  }
  return difference.empty();
}
