// A picture is drawn while the DAC is black and only then faded in, so it never shows
// half-drawn; every show starts from black because each fade-out leaves the work palette
// all zero.
#include "viewers/Gallery.h"

#include <cstring>

#include "music/Music.h"
#include "texttables/IssueFileNames.h"
#include "viewers/Records.h"
#include "vga/PictureLoader.h"

Palette TargetPalette{};

namespace {

void ReadWholeKey() {
  if (ReadKeyChar() == PcKeyChar::Extended) ReadKeyChar();
}

}  // namespace

void LoadPictureToScreen(uint8_t recordNumber) {
  HeapBlock frameBlock(PictureFrameSize);
  DataFile file;
  OpenArchive(file, PictureFileName, PictureFrameSize);
  PositionArchive(file, recordNumber);
  ReadPictureFrame(file, frameBlock.Data());
  CloseArchive(file);
  if (LoadPaletteFile(PaletteFileName, TargetPalette, PaletteEntries) != 0) {
    // Without its palette no picture can be shown: the program ends quietly.
    LeaveGraphicsMode();
    SetTextMode(TextMode80x25);
    MusicStop();
    EndProgram(0);
  }
  WritePalette(WorkPalette);
  std::memcpy(MemBlock(GraphicsSegment, 0, PictureFrameSize), frameBlock.Data(), PictureFrameSize);
}

void ShowPicture(uint8_t recordNumber) {
  EnterGraphicsMode(PicturePages);
  LoadPictureToScreen(recordNumber);
  FadePaletteIn(GalleryFadeSteps, WorkPalette, TargetPalette);
  while (!KeyAvailable()) {
  }
  ReadWholeKey();  // the scan code of an extended key too, so no half of it is left behind
  FadePaletteOut(GalleryFadeSteps, WorkPalette, TargetPalette);
  LeaveGraphicsMode();
  SetTextMode(TextMode80x25);
}

void PlayIntro() {
  EnterGraphicsMode(PicturePages);
  LoadPaletteFile(PaletteFileName, TargetPalette, PaletteEntries);
  WritePalette(WorkPalette);
  LoadPicture(IntroFileName);
  FadePaletteIn(IntroFadeSteps, WorkPalette, TargetPalette);
  DelayMs(IntroHoldMs);
  FadePaletteOut(IntroFadeSteps, WorkPalette, TargetPalette);
  // One key pressed during the intro is kept from the menu bar.
  if (KeyAvailable()) ReadWholeKey();
  LeaveGraphicsMode();
}
