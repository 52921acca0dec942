// The music of the published page: the module rendered by the reader's own player at
// the program's rate, one stem per module channel (that channel alone at full volume, every
// other at 0; the channels past KeptMusic's share the last), encoded as Ogg Vorbis and cut
// into pieces of StemPieceSeconds, each an Ogg Vorbis file of its own, so that a browser
// decodes a piece shortly before it plays and never holds a long song's stems whole. A piece
// whose channel stays where the player pans it is one signal at two gains, and is carried once,
// in mono, with the gains beside it. A page that plays every stem from 0 to the loop's end once
// and then loops from the loop's start to its end sounds as the player does: each stem holds
// the song up to its restart point as the first pass plays it, and then the loop as the second
// pass plays it, whose end leads into the third pass as its start follows the first, so that
// the page's every wrap is seamless.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "issuelib/IssueLimits.h"
#include "music/ModulePlayer.h"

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
// in 16-bit steps (of each group's channels together, when the stems are made in groups).
struct StemSumDifference {
  int MaxAbs = 0;
  double Rms = 0.0;
};

// The length of a stem's pieces: a piece decoded at the program's rate takes 0.4 MB in a
// browser a channel (32-bit samples), so a page that holds two pieces of each of 32 stems
// stays within some 50 MB even where every piece is stereo; each piece carries the codec's
// headers again (about 3 KB), a tenth of a piece's bytes at this length.
inline constexpr int StemPieceSeconds = 10;

// How a piece's sound goes to the left and the right. The player pans a channel by giving both
// sides its one signal at two gains: as long as that holds for the whole piece, the piece
// carries the signal once, in mono (the louder side as it is), and the page plays it at `Left`
// and `Right`, one of them 1 and the other at most 1 either way (below 0 where the player
// inverts a side). A piece over which the panning moves is stereo, both gains 1.
struct PieceSpread {
  bool Mono = false;
  double Left = 1.0, Right = 1.0;
  bool operator==(const PieceSpread&) const = default;
};

// The gains are kept to this many decimal places, as the manifest writes them.
inline constexpr int SpreadGainDecimals = 5;

// How `frames` frames of interleaved stereo spread: mono where the quieter side is the louder
// at one gain within a rounding step or so of the player's own, for every frame; silence is mono.
PieceSpread SpreadOf(const int16_t* interleavedStereo, size_t frames);

// A piece as it is published: its Ogg Vorbis file and how it spreads.
struct StemPiece {
  std::string File;
  PieceSpread Spread;
};

struct MusicStems {
  bool Loaded = false;  // false: the player refuses the module, and there are no stems
  int Rate = 0;
  int64_t PieceFrames = 0;  // the frames of every piece of a stem but its last: StemPieceSeconds
  SongLoop Loop;
  int ModuleChannels = 0;  // the channels the module mixes
  int StemCount = 0;       // a stem a channel, up to the most kept; 0 for an empty song
  // With MakeMusicStems: each stem's pieces, one Ogg Vorbis file each, channel 1 first.
  std::vector<std::vector<StemPiece>> Stems;
  StemSumDifference Difference;
  std::vector<std::string> Warnings;  // what the page plays otherwise than the player
};

// Loads the module and plays it through to find where it loops and how many stems it gets:
// no more than `maxSeconds` of the song and `maxChannels` stems, the module's channels from
// the last stem's on together in that stem. Nothing is encoded yet.
void PlanMusicStems(std::span<const uint8_t> module, int rate, double maxSeconds, int maxChannels, MusicStems& stems);

// The number of pieces each stem is cut into.
size_t StemPieceCount(const MusicStems& stems);

// Takes piece `piece` of stem `stem` (both counted from 0), a whole Ogg Vorbis file, and how it
// spreads; false when it cannot be written.
using StemWriter = std::function<bool(size_t stem, size_t piece, std::string_view file, const PieceSpread& spread)>;

// The most the players of the stems hold at once: a player holds the module's samples decoded,
// and a stem needs a player of its own, so a module whose samples are large is made a group of
// stems at a time, each group played through anew.
inline constexpr size_t StemPlayersBudgetBytes = size_t{256} * 1024 * 1024;

// Renders and encodes the stems PlanMusicStems planned, `stemsAtOnce` in step (0: as many as
// StemPlayersBudgetBytes holds), and hands every stem's pieces to `write` as each is encoded,
// so that no stem is ever held whole (a piece is, to see how it spreads before it is encoded). False with `error` when the encoder fails, or with
// `error` empty when `write` refused.
bool RenderMusicStems(std::span<const uint8_t> module, MusicStems& stems, const StemWriter& write, std::string& error,
                      size_t stemsAtOnce = 0);

// Both, each stem's pieces kept in `stems.Stems`. False with `error` when the encoder
// fails; a module that the player refuses is no failure.
bool MakeMusicStems(std::span<const uint8_t> module, int rate, double maxSeconds, MusicStems& stems,
                    std::string& error, int maxChannels = KeptMusic.Channels, size_t stemsAtOnce = 0);
