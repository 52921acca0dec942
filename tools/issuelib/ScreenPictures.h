// An ANSI screen record as a picture: drawn the way the reader's screen show draws it, on
// the machine attached now, and rendered as the window shows it.
#pragma once

#include <string>

#include "viewers/Records.h"

bool WriteScreenPicture(const ContentRecord& record, const std::string& path, std::string& error);
