/*
 * Formats the machine's current screen and hands the text to WriteOutputFile.
 */
#include "display/OutputFile.h"
#include "display/ScreenDump.h"

bool WriteScreenDump(const std::string& path, std::string& error) {
  return WriteOutputFile(path, "the screen dump", FormatScreenDump(), error);
}
