// Driving the window host without a person, for the tests and benchmarks that run it under a
// virtual X server: a key script of the headless host's grammar pressed on the real clock,
// and pictures of what the window shows, read back from the window. Both come from the
// environment, so that nothing of them shows among the user's options:
//   ZARPH_WINDOW_KEYS   the key script; its dump:NAME tokens take pictures. When it is used
//                       up, the run ends with ExitEndOfScript.
//   ZARPH_WINDOW_SHOTS  the directory for the pictures: NAME.png, and final.png at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "automation/KeyScript.h"

struct WindowAutomation {
  std::optional<KeyScript> Script;
  std::string ShotDirectory;  // empty: no pictures
};

// False with `error` set when the environment's key script is malformed.
bool ReadWindowAutomation(WindowAutomation& automation, std::string& error);

// Where a screenshot the user asks for goes: the pictures folder (XDG_PICTURES_DIR in the
// environment, else the one user-dirs.dirs names, else ~/Pictures, each when it exists), else
// the current folder, under a name not taken yet.
std::string ScreenshotPath();
