// The music of the published page: the module rendered by the reader's own player at
// the program's rate, one stereo stem per module channel (that channel alone at full volume,
// every other at 0), encoded as Ogg Vorbis. A page that plays every stem from 0 to the loop's
// end once and then loops from the loop's start to its end sounds as the player does: each
// stem holds the song up to its restart point as the first pass plays it, and then the loop
// as the second pass plays it, whose end leads into the third pass as its start follows the
// first, so that the page's every wrap is seamless.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "music/ModulePlayer.h"

// Far beyond any song's pass (a few minutes); a module whose pass is longer, or never ends,
// is cut there, so that no module makes the tool render without end.
inline constexpr double MaxStemSeconds = 30.0 * 60.0;

// Where the song loops, in frames at the rate it was measured at.
struct SongLoop {
  int64_t StartFrame = 0;       // the loop's start: the song's restart point in its first pass
  int64_t EndFrame = 0;         // the loop's end, the stems' length: the start plus the second pass
  int64_t FirstPassFrames = 0;  // where the player first starts the song again
  bool Cut = false;             // the pass ran past the limit: the stems hold the start, looping from 0
  bool RestartUnplayed = false;  // the song restarts where its first pass never went: looping from 0
  ModulePlayer::SongPosition Restart;  // where the second pass begins
};

// Plays the module frame by frame, as the program's player does at `rate`, to find where it
// starts again after its first pass and how long the loop takes; all zero when the player
// refuses the module.
SongLoop MeasureLoop(std::span<const uint8_t> module, int rate, int64_t maxFrames);

// The stems' sum against the mix of all channels at once, sample by sample before encoding,
// in 16-bit steps.
struct StemSumDifference {
  int MaxAbs = 0;
  double Rms = 0.0;
};

struct MusicStems {
  bool Loaded = false;  // false: the player refuses the module, and there are no stems
  int Rate = 0;
  SongLoop Loop;
  std::vector<std::string> Stems;  // one Ogg Vorbis file per channel, channel 1 first
  StemSumDifference Difference;
  std::vector<std::string> Warnings;  // what the page plays otherwise than the player
};

// False with `error` when the encoder fails; a module that the player refuses is no failure.
bool MakeMusicStems(std::span<const uint8_t> module, int rate, double maxSeconds, MusicStems& stems,
                    std::string& error);
