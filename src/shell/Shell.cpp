// The program's entry and its spine: start-up, the sound device, the music and the intro;
// then the main screen and the menu bar, each pick handed to its viewer or dialog and the
// screen drawn again; and the quit, which fades the music and the screen out and leaves
// the exit logo on the console.
#include "shell/Shell.h"

#include "ansi/Ansi.h"
#include "lineedit/LineEdit.h"
#include "music/Music.h"
#include "pc/Platform.h"
#include "shell/IssueTitles.h"
#include "shell/MenuBar.h"
#include "shell/MenuItems.h"
#include "screens/Colours.h"
#include "screens/Screens.h"
#include "screens/Settings.h"
#include "shell/QuitScreen.h"
#include "shell/SettingsDialogs.h"
#include "vga/TextFade.h"
#include "vga/Vga.h"
#include "viewers/AnsiShow.h"
#include "viewers/ArticleReader.h"
#include "viewers/Gallery.h"

uint8_t LastMenu = 1;
uint8_t LastItem = 1;

void ResetShellState() {
  LastMenu = 1;
  LastItem = 1;
  Menus = {};
  MenuCount = MaxMenus;
  ResetDialogFields();
}

namespace {

const bool ResetAtPowerOn = AtPowerOn(ResetShellState);

// What the music start passes to the player, with ModuleFileName and MusicRate.
constexpr uint8_t MusicOption1 = 0;
constexpr uint8_t MusicOption2 = 4;
constexpr uint8_t FullVolume = 255;

constexpr uint16_t MusicFadeStepMs = 3;
constexpr int TitleRow = 2;

// Choices of the menu bar: menu x 10 + item.
constexpr int InfoMenu = 1, ArticlesMenu = 2, AnsiMenu = 3, VgaMenu = 4, ConfigMenu = 5, QuitMenu = 6;
// Item i of the Info and Articles menus shows this + i of ZARPH.TDF.
constexpr int InfoRecordOffset = ContentMenuRecords[0].FirstRecord - 1;
constexpr int ArticleRecordOffset = ContentMenuRecords[1].FirstRecord - 1;
static_assert(VgaMenu - InfoMenu + 1 == int(ContentMenuRecords.size()), "the titled menus stand side by side");

[[noreturn]] void EndAfterFailedStart(std::string_view message) {
  WriteText(message);
  WriteLineEnd();
  EndProgram(0);
}

void SetMenu(int number, std::string_view title, int titleColumn, std::string_view subtitle, auto items) {
  MenuRecord& menu = Menus[number];
  menu.Title = title;
  menu.Subtitle = subtitle;
  menu.TitleColumn = int16_t(titleColumn);
  menu.TitleRow = 5;
  menu.BoxColumn = int16_t(titleColumn);
  menu.BoxRow = 6;
  menu.ItemCount = 0;
  for (std::string_view item : items) menu.Items[menu.ItemCount++] = item;
}

void Dispatch(int choice) {
  // Items run from 1 to 10, so item 10 of menu m is m x 10 + 10.
  const int menu = (choice - 1) / 10, item = choice - menu * 10;
  switch (menu) {
    case InfoMenu: ShowArticle(uint8_t(item + InfoRecordOffset)); break;
    case ArticlesMenu: ShowArticle(uint8_t(item + ArticleRecordOffset)); break;
    case AnsiMenu: ShowAnsiScreen(uint8_t(item)); break;
    case VgaMenu: ShowPicture(uint8_t(item - 1)); break;
    case ConfigMenu:
      if (item == 1) ToggleSound();
      if (item == 2) EditDisplaySpeed();
      if (item == 3) EditArticleTextColor();
      break;
    case QuitMenu: QuitSequence();
    default: break;
  }
}

[[noreturn]] void StartIssue() {
  PlayIntro();
  SetTextMode(TextMode80x25);
  ClearWindow();
  MainLoop();
}

}  // namespace

void BuildMenus() {
  using Items = std::initializer_list<std::string_view>;
  SetMenu(InfoMenu, " Info ", 6, "Greets.. Credits... General Info...",
          Items{"Welcome To Zarph", "Zarph Member List", "I'm Lost! Help!"});
  SetMenu(ArticlesMenu, " Articles ", 17, "Articles", ArticleMenuItems);
  SetMenu(AnsiMenu, " ANSi Art ", 30, "BBS Ads... ANSI Art...", AnsiMenuItems);
  SetMenu(VgaMenu, " VGA ", 45, "Zarph VGA Art.", PictureMenuItems);
  // The issue's own titles replace the built-in ones of all four content menus, or of none.
  IssueTitleList titles;
  if (ReadIssueTitles(titles)) {
    int first = 0;
    for (int m = 0; m < int(ContentMenuRecords.size()); ++m) {
      MenuRecord& menu = Menus[InfoMenu + m];
      menu.ItemCount = int16_t(ContentMenuRecords[size_t(m)].Count);
      for (int i = 0; i < menu.ItemCount; ++i) menu.Items[size_t(i)] = titles[size_t(first + i)];
      first += menu.ItemCount;
    }
  }
  SetMenu(ConfigMenu, " Config ", 56, "Configure Zarph",
          Items{"Toggle Sound", "ANSi Display Speed", "Article Text Color"});
  SetMenu(QuitMenu, " Quit ", 69, "Exit To DOS", Items{"Exit"});
}

bool EntryShowsRecord(int menu, int item, std::string& why) {
  const int lastContentMenu = InfoMenu + int(ContentMenuRecords.size()) - 1;
  if (menu >= InfoMenu && menu <= lastContentMenu && item >= 1 &&
      item <= ContentMenuRecords[size_t(menu - InfoMenu)].Count) {
    return true;
  }
  if (menu < InfoMenu || menu > MaxMenus) {
    why = "there is no menu " + std::to_string(menu);
  } else if (menu > lastContentMenu) {
    why = "the entries of menu " + std::to_string(menu) + " show no record";
  } else {
    why = "menu " + std::to_string(menu) + " has no item " + std::to_string(item);
  }
  why += "; the entries that show a record are";
  for (int m = InfoMenu; m <= lastContentMenu; ++m) {
    why += (m == InfoMenu ? " items 1 to " : m == lastContentMenu ? " and 1 to " : ", 1 to ") +
           std::to_string(ContentMenuRecords[size_t(m - InfoMenu)].Count) + " of menu " + std::to_string(m);
  }
  return false;
}

void MainLoop() {
  BuildMenus();
  for (;;) {
    ShowMainBackdrop();
    MoveCursor(1, TitleRow);
    SetForeground(DarkGrey);  // the background stays as the last viewer or dialog left it
    WriteCentred(IssueTitle);
    HideCursor();
    MenuCount = MaxMenus;
    Dispatch(RunMenuBar());
    SetWindow(1, 1, TextColumns, TextRows);
    ClearWindow();
  }
}

void QuitSequence() {
  // The fade always starts at full volume, muted or not: 256 steps of 3 ms.
  for (int level = FullVolume; level >= 0; --level) {
    DelayMs(MusicFadeStepMs);
    MusicSetVolumes(uint8_t(level), uint8_t(level), uint8_t(level), uint8_t(level));
  }
  FadeTextOut();
  SetTextMode(TextMode80x25);
  MusicStop();
  ShowExitLogo();
  EndProgram(0);
}

void ShellMain() {
  ConsoleInit();
  AnsiInit();
  VgaInit();
  LineEditInit();
  ClearWindow();
  MusicInit();
  LastItem = 1;
  LastMenu = 1;

  SetForeground(LightBlue);
  WriteText(IssueTitle);
  WriteText('\r');
  WriteLineEnd();

  uint16_t device = 0;
  MusicChooseDevice(device);
  if (device == MusicNoSound) StartIssue();

  const ShortString<255> moduleName = ModuleFileName;
  MusicSetVolumes(FullVolume, FullVolume, FullVolume, FullVolume);
  uint16_t status = 0;
  MusicStart(status, device, MusicRate, MusicOption1, MusicOption2, moduleName);
  switch (status) {
    case MusicNotLoaded: EndAfterFailedStart("Not a mod");
    case MusicAlreadyPlaying: EndAfterFailedStart("Already playing");
    case MusicOutOfMemory: EndAfterFailedStart("Out of memory");
    default: StartIssue();
  }
}
