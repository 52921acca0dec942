#include "viewers/AnsiShow.h"

#include "ansi/Ansi.h"
#include "screens/Cursor.h"
#include "screens/Screens.h"
#include "screens/Settings.h"
#include "viewers/Records.h"

namespace {

// "··· Hit a Key ···" with code page 437's small centred dot.
constexpr std::string_view HitAKey = "\xFA\xFA\xFA Hit a Key \xFA\xFA\xFA";

}  // namespace

void ShowAnsiScreen(uint8_t recordNumber) {
  SetCursorShape(ViewerHiddenCursorShape);
  const ShortString<35> prompt = HitAKey;
  ClearWindow();
  DataFile file;
  OpenArchive(file, AnsiFileName, ContentRecordSize);
  PositionArchive(file, recordNumber);
  WriteText(AnsiShowLoadingMessage);
  WriteLineEnd();
  ReadContentRecord(file);
  for (int i = 1; i <= UsedLines(RecordBuffer); ++i) {
    // A sequence left open at a line's end stays open: the line end goes to the console,
    // not through the interpreter.
    AnsiWrite(RecordBuffer.Lines[i - 1]);
    WriteLineEnd();
    DelayMs(Settings.DisplaySpeed);
  }
  CloseArchive(file);
  do {
    PulsePrompt(prompt);
  } while (!KeyAvailable());
  if (ReadKeyChar() == PcKeyChar::Extended) ReadKeyChar();
  ClearWindow();
}
