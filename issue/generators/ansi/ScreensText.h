// Screens 4, 7 and 8 and the colophon: the colour test card, the crew's roll call, the
// greetings, and the credits screen kept in record 0.
#pragma once

#include <string>

#include "AnsiWriter.h"
#include "PixelFont.h"

namespace art {

// Lays out four text screens on a Canvas and turns them into ScreenArt. Rules, tiles and boxes go
// down before the text that overlaps them, since a later write replaces the cell. The crew,
// greetings and colophon canvases go through EncodePicture, while the test card drives an
// AnsiWriter itself so that the reverse codes it describes are in its own bytes. Positions are
// fixed one-based columns and rows, so a longer text or an extra list entry can run into its
// neighbours.
inline std::string Hex2(int value) {
  constexpr std::string_view Digits = "0123456789ABCDEF";
  // Only the low eight bits count. A value under 16 keeps its leading zero, which DrawColourBars
  // cuts off.
  return {Digits[size_t(value >> 4 & 0x0F)], Digits[size_t(value & 0x0F)]};
}

// The ANSI colour number of a PC colour: ANSI counts red, green, blue from bit 0.
constexpr int AnsiColourOf(int pcColour) {
  // The table swaps bits 0 and 2: 1 becomes 4 and 3 becomes 6, while 0, 2, 5 and 7 read the same
  // both ways.
  constexpr std::array<int, 8> Ansi = {0, 4, 2, 6, 1, 5, 3, 7};
  // The mask gives a bright colour the number of its dark twin: 14 becomes 6, then 3. Callers add
  // the brightness themselves.
  return Ansi[size_t(pcColour & 7)];
}

constexpr int CardLeft = 6, CardTop = 3;  // the grid's row labels begin here
constexpr int CardCellWidth = 8;

// Every foreground on every background: one row per foreground, labelled with the codes
// that select it, one column per background.
inline void DrawColourGrid(Canvas& canvas) {
  for (int bg = 0; bg < 8; ++bg) {
    const std::string label = "4" + std::to_string(AnsiColourOf(bg));
    // One column further right than the cell's text, which opens with a space, so the label stands
    // over the "Ab": column 12 over a cell that starts at 11.
    canvas.Text(CardLeft + 6 + bg * CardCellWidth, CardTop - 1, label, Attr(DarkGrey));
  }
  for (int fg = 0; fg < 16; ++fg) {
    const int row = CardTop + fg;
    // Both prefixes are three characters wide, which keeps the digits aligned: 14 gives "1;33" and
    // 6 gives "  33".
    const std::string label = (fg >= 8 ? "1;3" : "  3") + std::to_string(AnsiColourOf(fg));
    // Black would not show on the black screen, so its label borrows dark grey.
    canvas.Text(CardLeft, row, label, Attr(fg == 0 ? DarkGrey : fg));
    for (int bg = 0; bg < 8; ++bg) {
      const int attribute = Attr(fg, bg);
      // Seven characters in a pitch of eight leave a blank column between backgrounds; the last
      // one spans 67 to 73. The digits are the cell's own attribute, 1E for foreground 14 on
      // background 1.
      canvas.Text(CardLeft + 5 + bg * CardCellWidth, row, " Ab " + Hex2(attribute) + " ", uint8_t(attribute));
    }
  }
}

// The classic bars: the sixteen colours as solid blocks, five columns each.
inline void DrawColourBars(Canvas& canvas, int row) {
  for (int colour = 0; colour < 16; ++colour) {
    // Sixteen bars of five fill the 80 columns exactly: colour 15 takes 76 to 80.
    for (int i = 0; i < 5; ++i) canvas.At(colour * 5 + 1 + i, row) = Solid(colour);
    canvas.Text(colour * 5 + 3, row + 1, Hex2(colour).substr(1), Attr(colour == 0 ? DarkGrey : colour));
  }
}

constexpr int BlinkRow = 22, LegendRow = 23;
// Shared by the picture and by MakeTestCardScreen, which writes the same two samples by hand;
// text, spacing and colours must agree in both places.
constexpr int ReverseColumn = 57;

inline void DrawBlinkAndLegend(Canvas& canvas) {
  int column = canvas.Text(2, BlinkRow, "5 blinks:", Attr(LightGrey));
  constexpr std::array<std::pair<int, int>, 4> Samples = {
      std::pair{Yellow, Red}, {White, Blue}, {LightGreen, Black}, {LightMagenta, Magenta}};
  // Each sample starts from the column the previous Text call returned, so changing a word moves
  // those after it towards the fixed "7 swaps:" label.
  for (auto [fg, bg] : Samples) column = canvas.Text(column + 1, BlinkRow, " blink ", Attr(fg, bg, true));
  canvas.Text(ReverseColumn - 9, BlinkRow, "7 swaps:", Attr(LightGrey));
  canvas.Text(ReverseColumn, BlinkRow, " reverse ", Attr(LightGrey, Blue));
  canvas.Text(ReverseColumn + 10, BlinkRow, " 27 back ", Attr(Blue, LightGrey));
  // Thirteen entries of four columns with two between them take 76, columns 3 to 78, so another
  // entry would not fit.
  canvas.Text(3, LegendRow, "░ B0  ▒ B1  ▓ B2  █ DB  ▀ DF  ▄ DC  ▌ DD  ▐ DE  ■ FE  · FA  ∙ F9  ┼ C5  ╬ CE", Attr(Cyan));
}

inline Canvas TestCardPicture() {
  Canvas canvas;
  const std::string title = " ZARPH COLOUR TEST CARD ";
  for (int column = 1; column <= Columns; ++column) canvas.Put(column, 1, 0xCD, Attr(Blue));
  canvas.Centre(1, title, Attr(White));
  // The grid takes rows 2 to 18 with its headings and the bars 19 and 20, which leaves row 21
  // blank above BlinkRow.
  DrawColourGrid(canvas);
  DrawColourBars(canvas, 19);
  DrawBlinkAndLegend(canvas);
  canvas.Centre(24, "0 resets  ·  1 brightens  ·  30-37 foreground  ·  40-47 background", Attr(DarkGrey));
  return canvas;
}

// The reverse sample is written with the reverse rendition itself: light grey on blue is
// blue on light grey turned over, and turning it back shows the original colours.
inline ScreenArt MakeTestCardScreen() {
  const Canvas picture = TestCardPicture();
  AnsiWriter writer;
  writer.Begin();
  writer.MoveTo(ReverseColumn, BlinkRow, true);
  // Blue on light grey is set first and 7 swaps it, so the cells show the light grey on blue that
  // the picture holds.
  writer.Rendition({0, 34, 47, 7});
  writer.Text(" reverse ");
  // Nine characters from column 57 leave the cursor at 66; this step reaches 67, where the picture
  // has " 27 back ".
  writer.Right(1);
  writer.Rendition({27});
  writer.Text(" 27 back ");
  writer.Rendition({0});
  writer.Paint(picture);
  writer.Finish();
  return {picture, writer.Bytes()};
}

// ---- Crew roll call ----------------------------------------------------------------------

// A glow beneath a heading: half blocks fading from the edges of the screen to its middle.
inline void DrawGlowLine(Canvas& canvas, int row, std::array<int, 4> colours) {
  for (int column = 1; column <= Columns; ++column) {
    const double off = std::abs(column - 40.5) / 40.0;
    // Each step covers ten columns on either side: 1 to 10 and 71 to 80 take the first colour, 31
    // to 50 the last.
    const int colour = colours[size_t(std::min(3, int((1.0 - off) * 4.0)))];
    // Black means leave the cell alone, not paint it.
    if (colour != Black) canvas.Put(column, row, UpperHalf, Attr(colour));
  }
}

struct CrewCard {
  // A character code that goes to Put as it is, without passing through text conversion.
  uint8_t Icon;
  int Colour;  // a dark colour: the tile's background; its bright twin colours the role
  std::string_view Role, Who, Does;
};

// clang-format off
constexpr std::array<CrewCard, 8> CrewCards = {{
  {0xF0, Magenta, "EDITORS", "the editors", "words, deadlines and the coffee"},
  {0x0E, Blue, "MUSIC", "the tracker", "four channels, playing now"},
  {0xB2, Cyan, "ANSi", "the screen generator", "every screen in the ANSi menu"},
  {0xFE, Green, "VGA", "the pixel pushers", "six pictures, one palette"},
  {0x0F, Red, "CODE", "the coder", "the reader you are using"},
  {0x10, Brown, "COURIERS", "the couriers", "board to board, night by night"},
  {0xFB, Blue, "PROOFS", "the proofreaders", "any typo left is the editors'"},
  {0x02, Magenta, "READERS", "you", "the reason for all of this"},
}};
// clang-format on

inline void DrawCrewCard(Canvas& canvas, int left, int top, const CrewCard& card) {
  canvas.Fill(left, top, left + 4, top + 2, Blank, Attr(White, card.Colour));
  canvas.Put(left + 2, top + 1, card.Icon, Attr(White, card.Colour));
  canvas.Put(left + 5, top, UpperHalf, Attr(card.Colour));  // the tile's shadow
  for (int row = top; row <= top + 2; ++row) canvas.Put(left + 5, row, LeftHalf, Attr(DarkGrey));
  // Starting one column in sets the shadow off from the tile. It uses the fourth row of the card,
  // just above the next card's top.
  for (int column = left + 1; column <= left + 5; ++column) canvas.Put(column, top + 3, UpperHalf, Attr(DarkGrey));
  const int end = canvas.Text(left + 7, top, card.Role, Attr(card.Colour | 0x08));
  for (int column = end + 1; column <= left + 34; ++column) canvas.Put(column, top, 0xC4, Attr(card.Colour));
  canvas.Text(left + 7, top + 1, card.Who, Attr(White));
  // At most 32 characters fit: a left card's text starts at column 10 and the right card's tile at
  // 42, and a right card's text runs from 49 to the screen's edge at 80.
  canvas.Text(left + 7, top + 2, card.Does, Attr(LightGrey));
}

inline Canvas CrewPicture() {
  Canvas canvas;
  DrawHeading(canvas, 2, "THE CREW", {White, White, LightMagenta, LightMagenta, Magenta, Magenta});
  DrawGlowLine(canvas, 5, {Black, Blue, Magenta, LightMagenta});
  for (size_t i = 0; i < CrewCards.size(); ++i) {
    // Even entries go left and odd ones right, two to a row: entry 5 lands at column 42, row 15.
    // Eight cards end with a shadow on row 22, clear of the footer.
    DrawCrewCard(canvas, i % 2 == 0 ? 3 : 42, 7 + int(i / 2) * 4, CrewCards[i]);
  }
  canvas.Centre(24, "want a role here? leave a message on either board in this issue", Attr(DarkGrey));
  return canvas;
}

inline ScreenArt MakeCrewScreen() { return EncodePicture(CrewPicture()); }

// ---- Greetings ----------------------------------------------------------------------------

constexpr std::array<int, 6> RibbonColours = {LightRed, Yellow, LightGreen, LightCyan, LightBlue, LightMagenta};

// A ribbon of colours running round the greetings, a new colour every two columns, as a
// palette cycled across the screen.
inline void DrawRibbon(Canvas& canvas, int top, int bottom) {
  for (int column = 2; column <= Columns - 1; ++column) {
    const int colour = RibbonColours[size_t((column / 2) % RibbonColours.size())];
    canvas.Put(column, top, LowerHalf, Attr(colour));
    // Mirrored, so the colours run right to left along the foot and the ribbon seems to travel
    // round the frame.
    canvas.Put(Columns + 1 - column, bottom, UpperHalf, Attr(colour));
  }
  for (int row = top + 1; row < bottom; ++row) {
    const int colour = RibbonColours[size_t(row % RibbonColours.size())];
    canvas.Put(2, row, RightHalf, Attr(colour));
    // Half the palette away from the left side: on row 7 the left takes entry 1 and the right
    // entry 4.
    canvas.Put(Columns - 1, row, LeftHalf, Attr(RibbonColours[size_t((row + 3) % RibbonColours.size())]));
  }
}

// clang-format off
constexpr std::array<std::string_view, 9> Greets = {
  "to everyone still writing ANSI by hand, one cell at a time",
  "to the sysops who keep the lines open until sunrise",
  "to every courier who carried issue #1 to a new board",
  "to the trackers, the pixel pushers and the coders",
  "to the readers who wrote in: keep the letters coming",
  "to whoever is reading this at 2400 baud: thanks for waiting",
  "to the crews putting together their first diskmag tonight",
  "to the people who upload, and to the people who download",
  "and to the next issue's writers: your slot is waiting",
};
// clang-format on

inline Canvas GreetingsPicture() {
  Canvas canvas;
  PixelImage title(Columns, FontHeight);
  const std::string_view word = "GREETINGS";
  int x = (Columns - PixelTextWidth(word)) / 2;
  for (size_t i = 0; i < word.size(); ++i) {
    const int colour = RibbonColours[i % RibbonColours.size()];
    // Clearing bit 3 gives the dark twin, so the two lowest rows of a letter fall into shade.
    const RowColours shade = {White, colour, colour, colour, colour & 0x07, colour & 0x07};
    // Letters are drawn one at a time so that each can have its own colours; the returned position
    // carries the pen on to the next.
    x = DrawPixelText(title, x, 0, word.substr(i, 1), shade) + 1;
  }
  DrawPixels(canvas, title, 1, 2);
  DrawRibbon(canvas, 6, 23);
  for (size_t i = 0; i < Greets.size(); ++i) {
    // The extra i / 3 leaves a blank row after each three: rows 8 to 10, 12 to 14 and 16 to 18.
    const int row = 8 + int(i) + int(i / 3);  // in threes
    const int colour = RibbonColours[i % RibbonColours.size()];
    // Converted before measuring, because size() counts bytes and only the converted text has one
    // byte per column.
    const std::string text = Cp437(Greets[i]);
    const int left = (Columns - int(text.size())) / 2 + 1;
    // Text of up to 72 characters keeps this marker at column 3 or beyond, clear of the ribbon in
    // column 2.
    canvas.Put(left - 2, row, 0x10, Attr(colour));
    canvas.Bytes(left, row, text, Attr(i % 2 == 0 ? White : LightGrey));
  }
  // Centred "signed, the editors" with a blinking heart at each side.
  canvas.Centre(21, "signed, the editors", Attr(LightRed));
  // The hearts' columns are fixed around nineteen characters at 31 to 49, two blanks away on each
  // side, and must move if that line changes length.
  canvas.Put(28, 21, 0x03, Attr(LightRed, Black, true));
  canvas.Put(52, 21, 0x03, Attr(LightRed, Black, true));
  return canvas;
}

inline ScreenArt MakeGreetingsScreen() { return EncodePicture(GreetingsPicture()); }

// ---- Colophon -----------------------------------------------------------------------------

inline ScreenArt MakeColophon() {
  Canvas canvas;
  constexpr int Left = 15, Right = 65, Top = 7, Bottom = 17;
  DrawBox(canvas, Left, Top, Right, Bottom, DoubleBox, Attr(DarkGrey));
  canvas.Centre(Top + 1, "ZARPH MAGAZINE  ·  ISSUE #2", Attr(Yellow), Left, Right);
  canvas.Centre(Top + 2, "─── colophon ───", Attr(Brown), Left, Right);
  constexpr std::array<std::pair<std::string_view, std::string_view>, 5> Credits = {{
      {"edited by", "the editors"},
      {"ANSi screens", "the screen generator"},
      {"drawn in", "code page 437, 16 colours"},
      {"page", "80 columns by 24 rows"},
      {"kept in", "record 0 of ZARPH.ADF"},
  }};
  for (size_t i = 0; i < Credits.size(); ++i) {
    const int row = Top + 4 + int(i);
    // Name, space and dots come to 19 columns, 18 to 36, short of the value at 38. A name may have
    // at most 18 characters, since the subtraction is unsigned and would wrap to a huge count.
    canvas.Text(Left + 3, row, std::string(Credits[i].first) + " " + std::string(18 - Credits[i].first.size(), '.'),
                Attr(DarkGrey));
    // Written over the first pass, so the name is brighter than its dots; the order matters.
    canvas.Text(Left + 3, row, Credits[i].first, Attr(LightGrey));
    canvas.Text(Left + 23, row, Credits[i].second, Attr(White));
  }
  return EncodePicture(canvas);
}

}  // namespace art
