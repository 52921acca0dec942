// Only what a key changes is drawn again: moving between items rewrites two item lines,
// changing menus rewrites two titles, blanks one box, draws one box and the subtitle bar.
#include "shell/MenuBar.h"

#include <algorithm>

#include "pc/Platform.h"
#include "screens/Colours.h"
#include "shell/Shell.h"

std::array<MenuRecord, MaxMenus + 1> Menus;
int16_t MenuCount = MaxMenus;

namespace {

constexpr uint8_t TopLeft = 0xDA, TopRight = 0xBF, BottomLeft = 0xC0, BottomRight = 0xD9;
constexpr uint8_t Horizontal = 0xC4, Vertical = 0xB3;

constexpr int SubtitleRow = 24, SubtitleColumn = 5, SubtitleBlanks = 72;
constexpr int ReturnCursorColumn = 1, ReturnCursorRow = 20;

void Colours(uint8_t foreground, uint8_t background) {
  SetForeground(foreground);
  SetBackground(background);
}

void Repeat(uint8_t character, int count) {
  for (int i = 0; i < count; ++i) WriteText(char(character));
}

// The 4 are the two frame characters and a blank on either side of the text: a longest item of 21
// characters gives a box 25 wide.
int BoxWidth(const MenuRecord& menu) {
  int longest = 0;
  for (int i = 0; i < menu.ItemCount; ++i) longest = std::max(longest, menu.Items[i].Length());
  return longest + 4;
}

void WriteTitle(const MenuRecord& menu, uint8_t foreground, uint8_t background) {
  MoveCursor(menu.TitleColumn, menu.TitleRow);
  Colours(foreground, background);
  WriteText(menu.Title);
}

// `width` must be the one the box was opened with, or parts of the old frame stay on the screen.
// The 2 extra rows are the top and bottom of the frame.
void CloseMenu(const MenuRecord& menu, int width) {
  WriteTitle(menu, Cyan, Black);
  Colours(DarkGrey, Black);
  for (int row = 0; row < menu.ItemCount + 2; ++row) {
    MoveCursor(menu.BoxColumn, menu.BoxRow + row);
    Repeat(' ', width);
  }
}

void OpenMenu(const MenuRecord& menu, int width) {
  WriteTitle(menu, White, Blue);
  Colours(DarkGrey, Black);
  MoveCursor(menu.BoxColumn, menu.BoxRow);
  WriteText(char(TopLeft));
  Repeat(Horizontal, width - 2);
  WriteText(char(TopRight));
  for (int i = 1; i <= menu.ItemCount; ++i) {
    const auto& item = menu.Items[i - 1];
    MoveCursor(menu.BoxColumn, menu.BoxRow + i);
    Colours(DarkGrey, Black);
    WriteText(char(Vertical));
    WriteText(' ');
    Colours(LightGrey, Black);
    WriteText(item);
    Colours(DarkGrey, Black);
    // Pads shorter items so that the right frame lines up: in a box 25 wide an item of 15
    // characters gets 6 blanks here and one more below.
    Repeat(' ', width - item.Length() - 4);
    WriteText(' ');
    WriteText(char(Vertical));
  }
  MoveCursor(menu.BoxColumn, menu.BoxRow + menu.ItemCount + 1);
  WriteText(char(BottomLeft));
  Repeat(Horizontal, width - 2);
  WriteText(char(BottomRight));
}

void DrawSubtitle(const MenuRecord& menu) {
  Colours(White, Blue);
  MoveCursor(SubtitleColumn, SubtitleRow);
  // Clears columns 5 to 76 first, so that a shorter subtitle leaves nothing of the one before it.
  Repeat(' ', SubtitleBlanks);
  MoveCursor(SubtitleColumn, SubtitleRow);
  WriteText(' ');
  WriteText(menu.Subtitle);
}

// Rewrites the width - 2 cells between the frame characters and leaves the frame alone. Items
// count from 1, which puts item 1 on the row below the top of the box.
void WriteItem(const MenuRecord& menu, int item, int width, uint8_t foreground, uint8_t background) {
  const auto& text = menu.Items[item - 1];
  MoveCursor(menu.BoxColumn + 1, menu.BoxRow + item);
  Colours(foreground, background);
  WriteText(' ');
  WriteText(text);
  Repeat(' ', width - text.Length() - 3);
}

}  // namespace

int16_t ReadKeyCode() {
  while (!KeyAvailable()) {
  }
  const uint8_t character = ReadKeyChar();
  if (character != PcKeyChar::Extended) return character;
  // An extended key arrives as two reads, the marker and then the scan code. The minus sign keeps
  // scan codes apart from characters of the same number.
  return int16_t(-ReadKeyChar());
}

int16_t RunMenuBar() {
  for (int m = 1; m <= MenuCount; ++m) {
    WriteTitle(Menus[m], Cyan, Black);
    WriteLineEnd();
  }
  // Starts on the menu and item of the last pick. Both must name existing entries, since they are
  // used as indexes at once.
  int menu = LastMenu, item = LastItem;
  // 0 matches no menu or item, so the first pass draws both. `width` outlives the pass because
  // closing a box needs the width it was drawn with.
  int drawnMenu = 0, drawnItem = 0, width = 0;
  for (;;) {
    if (menu != drawnMenu) {
      if (drawnMenu != 0) CloseMenu(Menus[drawnMenu], width);
      width = BoxWidth(Menus[menu]);
      OpenMenu(Menus[menu], width);
      DrawSubtitle(Menus[menu]);
      drawnMenu = menu;
    }
    // This has to follow the opening of the box, which paints its items in plain colours and would
    // wipe out the highlight.
    if (item != drawnItem) {
      if (drawnItem != 0) WriteItem(Menus[menu], drawnItem, width, LightGrey, Black);
      WriteItem(Menus[menu], item, width, White, Blue);
      drawnItem = item;
    }
    const int itemCount = Menus[menu].ItemCount;
    switch (ReadKeyCode()) {
      case KeyCodeRight:
        menu = menu == MenuCount ? 1 : menu + 1;
        item = 1;
        // The new box has no highlight to take back. Keeping the old number would rewrite an item
        // the new menu may not have, or, if it was 1, leave item 1 without its highlight.
        drawnItem = 0;
        break;
      case KeyCodeLeft:
        menu = menu == 1 ? MenuCount : menu - 1;
        item = 1;
        drawnItem = 0;
        break;
      case KeyCodeDown:
        item = item == itemCount ? 1 : item + 1;
        break;
      case KeyCodeUp:
        item = item == 1 ? itemCount : item - 1;
        break;
      case KeyCodeEnter:
        Colours(LightGrey, Black);
        MoveCursor(ReturnCursorColumn, ReturnCursorRow);
        LastItem = uint8_t(item);
        LastMenu = uint8_t(menu);
        // Menu 3, item 2 gives 32. A tenth item carries into the tens, so menu 2, item 10 gives
        // 30; that stays unambiguous because items start at 1.
        return int16_t(menu * 10 + item);
      default:
        break;
    }
  }
}
