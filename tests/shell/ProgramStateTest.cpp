// The program keeps its state in module variables for the whole run, and a process may run it
// many times (the tests, the fuzz targets, the issue tool, the web page's "read again"): each
// power-on must put every one of them back at the value the program starts with, whatever the
// run before left. The table names every module variable of the program's rooms;
// Layout.EveryModuleVariableIsInTheStateTable checks it against the rooms' objects, so that a
// new variable without a reset cannot slip past.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "ansi/Ansi.h"
#include "automation/KeyScript.h"
#include "hosts/RunProgram.h"
#include "hosts/headless/HeadlessHost.h"
#include "lineedit/LineEdit.h"
#include "screens/Settings.h"
#include "shell/MenuBar.h"
#include "shell/Shell.h"
#include "vga/PictureLoader.h"
#include "vga/TextFade.h"
#include "vga/Vga.h"
#include "viewers/ArticleReader.h"
#include "viewers/Gallery.h"
#include "viewers/Records.h"

namespace {

struct ModuleVariable {
  const char* Name;
  void* Address;
  size_t Size;
};

template <typename T>
ModuleVariable Variable(const char* name, T& variable) {
  static_assert(std::is_trivially_copyable_v<T>, "compared byte for byte");
  return {name, &variable, sizeof(T)};
}
#define MODULE_VARIABLE(name) Variable(#name, name)

// Every module variable a test can reach, room by room.
std::vector<ModuleVariable> ModuleVariables() {
  return {
      // ansi
      MODULE_VARIABLE(ParserState), MODULE_VARIABLE(HeldChars), MODULE_VARIABLE(ParamCount),
      MODULE_VARIABLE(ParamText), MODULE_VARIABLE(ParamValue), MODULE_VARIABLE(ParamMissing),
      MODULE_VARIABLE(ReverseOn), MODULE_VARIABLE(BoldOn), MODULE_VARIABLE(SavedColumn), MODULE_VARIABLE(SavedRow),
      MODULE_VARIABLE(FormFeedHandler), MODULE_VARIABLE(BellHandler),
      // vga
      MODULE_VARIABLE(SavedVideoMode), MODULE_VARIABLE(PageTable), MODULE_VARIABLE(PageCount),
      MODULE_VARIABLE(DrawTarget), MODULE_VARIABLE(WorkPalette), MODULE_VARIABLE(PicturePalette),
      MODULE_VARIABLE(PendingRun), MODULE_VARIABLE(OutputOffset), MODULE_VARIABLE(SavedTextColours),
      // viewers
      MODULE_VARIABLE(TopLine), MODULE_VARIABLE(LastLine), MODULE_VARIABLE(NextLine), MODULE_VARIABLE(TargetPalette),
      MODULE_VARIABLE(RecordBuffer),
      // shell
      MODULE_VARIABLE(Menus), MODULE_VARIABLE(MenuCount), MODULE_VARIABLE(LastMenu), MODULE_VARIABLE(LastItem),
      // lineedit
      MODULE_VARIABLE(InsertMode), MODULE_VARIABLE(MonoAdapter),
      // screens
      MODULE_VARIABLE(Settings),
  };
}

// State the table cannot reach, each reset by its room's reset all the same: the blocks behind
// the picture pages (vga), the article's lines and the reader's leaving flag (viewers), the
// settings fields' cursor and last key (shell). And data that is no state: the record
// reader's scratch buffer, filled anew by every read, and constants made at load time.
// not-reached: PageBlocks ArticleLines Leaving fieldCursor lastKey
// not-state: bytes AnsiFileName AnsiShowLoadingMessage ArticleFileName LoadingMessage PictureFileName
// not-state: IntroFileName PaletteFileName TitlesFileName ContentMenuRecords IssueTitle
// not-state: AnsiMenuItems ArticleMenuItems PictureMenuItems IssueFileNames
// not-state: HitAKey ModuleFileName TitlesHeader (constants an unoptimised build keeps as data)
// not-state: ResetAtPowerOn (each room's registration of its reset)

using Snapshot = std::vector<std::string>;
Snapshot Take() {
  Snapshot snapshot;
  for (const ModuleVariable& v : ModuleVariables()) snapshot.emplace_back(static_cast<const char*>(v.Address), v.Size);
  return snapshot;
}
// The names of the variables whose bytes differ.
std::string Differing(const Snapshot& a, const Snapshot& b) {
  std::string names;
  const std::vector<ModuleVariable> variables = ModuleVariables();
  for (size_t i = 0; i < variables.size(); ++i) {
    if (a[i] != b[i]) names += std::string(names.empty() ? "" : ", ") + variables[i].Name;
  }
  return names;
}

// The whole program on the sample issue, through every menu and dialog: bold, reverse and a
// saved position from the ANSI screens, a picture's palettes, an article's view, the three
// settings changed and the insert mode toggled, then the quit.
void RunTheTour() {
  HeadlessOptions options;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("j +5000 <Right> <Enter> <End> <Esc> <Right> <Enter> +3000 x <Right> <Enter> +6000 x "
                             "<Right> <Enter> <Ins> 5 <Enter> <Down> <Enter> <Ins> 1 4 <Enter> <Down> <Enter> "
                             "<Right> <Enter> +8000",
                             100, options.Script, error))
      << error;
  options.MaxTimeMs = 600000;
  HeadlessHost host(std::move(options));
  RunSettings settings;
  settings.DataDirectory = ZARPH_SAMPLE_ISSUE;
  settings.Outputs = {.System = nullptr, .Null = true};
  RunProgram(host, settings, [] { ShellMain(); });
  AttachHost(nullptr);
}

}  // namespace

TEST(ProgramState, EveryPowerOnPutsEveryModuleVariableBackAtItsStart) {
  HeadlessHost host{HeadlessOptions{}};
  AttachHost(&host);
  ResetMachine();
  const Snapshot start = Take();

  RunTheTour();
  EXPECT_NE(Differing(start, Take()), "") << "the tour changes the program's state";
  // And whatever the tour did not reach, as garbage.
  for (const ModuleVariable& v : ModuleVariables()) std::memset(v.Address, 0xA5, v.Size);

  AttachHost(&host);
  ResetMachine();
  EXPECT_EQ(Differing(start, Take()), "") << "after a run and a power-on";
  AttachHost(nullptr);
}

// The start values a power-on gives are the values the program loads with. A process of its
// own, started anew, so that no test before it has changed anything.
TEST(ProgramState, APowerOnGivesTheValuesTheProgramLoadsWith) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const Snapshot loaded = Take();
        HeadlessHost host{HeadlessOptions{}};
        AttachHost(&host);
        ResetMachine();
        const std::string differing = Differing(loaded, Take());
        if (!differing.empty()) std::fprintf(stderr, "differing: %s\n", differing.c_str());
        std::exit(differing.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
