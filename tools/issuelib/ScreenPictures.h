// An ANSI screen record as a picture: drawn the way the reader's screen show draws it, on
// the machine attached now, and rendered as the window shows it.
#pragma once

#include <string>

#include "viewers/Records.h"

// The bytes of the picture as a PNG file.
bool ScreenPicturePng(const ContentRecord& record, std::string& bytes, std::string& error);
