#include "shell/Shell.h"

#include "platform/Music.h"
#include "platform/Platform.h"

uint8_t LastMenu = 1;
uint8_t LastItem = 1;

namespace {

constexpr std::string_view IssueTitle = "Zarph Magazine Issue #2";
constexpr uint8_t LightBlue = 9;

// What the music start passes to the player.
constexpr std::string_view ModuleFileName = "ZARPH.003";
constexpr uint16_t MusicRate = 10000;
constexpr uint8_t MusicOption1 = 0;
constexpr uint8_t MusicOption2 = 4;
constexpr uint8_t FullVolume = 255;

[[noreturn]] void EndAfterFailedStart(std::string_view message) {
  WriteText(message);
  WriteLineEnd();
  EndProgram(0);
}

[[noreturn]] void RunIssue() {
  // The intro, the text mode and the menus follow here once they exist.
  WriteText("The intro and the menus are not built yet.");
  WriteLineEnd();
  EndProgram(0);
}

}  // namespace

void ShellMain() {
  ConsoleInit();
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
  if (device == MusicNoSound) RunIssue();

  const ShortString<255> moduleName = ModuleFileName;
  MusicSetVolumes(FullVolume, FullVolume, FullVolume, FullVolume);
  uint16_t status = 0;
  MusicStart(status, device, MusicRate, MusicOption1, MusicOption2, moduleName);
  switch (status) {
    case MusicNotLoaded: EndAfterFailedStart("Not a mod");
    case MusicAlreadyPlaying: EndAfterFailedStart("Already playing");
    case MusicOutOfMemory: EndAfterFailedStart("Out of memory");
    default: RunIssue();
  }
}
