#include "issuelib/ScreenPictures.h"

#include "ansi/Ansi.h"
#include "display/Png.h"
#include "display/Renderer.h"
#include "screens/Cursor.h"
#include "viewers/AnsiShow.h"

bool ScreenPicturePng(const ContentRecord& record, std::string& bytes, std::string& error) {
  // A fresh text screen and interpreter for every screen: the show itself carries the
  // interpreter's flags from one screen to the next, which a picture of one screen cannot.
  SetTextMode(TextMode80x25);
  SetCursorShape(ViewerHiddenCursorShape);  // as the show hides it
  AnsiInit();
  ReverseOn = BoldOn = false;
  SavedColumn = SavedRow = 1;
  WriteText(AnsiShowLoadingMessage);
  WriteLineEnd();
  for (int i = 0; i < UsedLines(record); ++i) {
    AnsiWrite(record.Lines[size_t(i)]);
    WriteLineEnd();
  }
  if (EncodeFramePng(RenderMachine(0), bytes, error)) return true;
  error = "cannot make a PNG picture: " + error;
  return false;
}
