// The music on a web page: the page mixes the module from stems made when the issue was
// published (one recording per channel), so the player here does not mix; it checks the
// module, and hands the program's start, stop and channel volumes to the page.
#pragma once

#include "music/AudioOutput.h"

// The page's sound as the device table offers it: the default output when the browser has
// Web Audio, nothing otherwise.
AudioSystem& PageAudio();
