#include "music/LibraryMessages.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "pc/Diagnostics.h"

namespace {

// alsa-lib's own form of a complaint, as its default handler prints it, so that a user who
// asks to see them with --verbose meets the lines that searches know.
void AlsaMessage(const char* file, int line, const char* function, int error, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::string message = "ALSA lib " + std::string(file ? file : "?") + ":" + std::to_string(line) + ":(" +
                        (function ? function : "?") + ") " + text;
  if (error != 0) message += std::string(": ") + snd_strerror(error);
  ReportDiagnostic(message);
}

void SDLCALL SdlMessage(void*, int, SDL_LogPriority, const char* message) {
  ReportDiagnostic(std::string("SDL: ") + (message ? message : ""));
}

}  // namespace

void CatchLibraryMessages() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    snd_lib_error_set_handler(AlsaMessage);
    SDL_LogSetOutputFunction(SdlMessage, nullptr);
  });
}
