#include "issuelib/MusicStems.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "issuelib/VorbisEncoder.h"
#include "music/ModulePlayer.h"

namespace {

// libvorbis's quality scale runs from -0.1 to 1. At the program's 10 kHz a stem holds
// nothing above 5 kHz; 0.4 keeps the synthesized samples' bright edges (hats, saws) that lower
// qualities smear, at about 30 kbit/s a stem, a quarter more than 0.2 (docs/FORMATS.md has
// the sizes and errors measured).
constexpr float StemQuality = 0.4f;

// Each player dithers its 16-bit output on its own, so the stems' sum strays from the mix by
// a few steps of noise; more than this is the mix clipping where the channels together are
// louder than 16 bits hold, which each stem alone is not.
constexpr int StemSumTolerance = 16;

constexpr size_t ChunkFrames = 4096;  // rendered and encoded a piece at a time

using Position = ModulePlayer::SongPosition;

// The first frame of each row the song plays, in order.
struct RowStart {
  int64_t Frame;
  Position At;
};

// How many frames the second pass takes: as many rows as the first pass plays from the restart
// on, counted as they start (a tempo the first part of the song set may time them otherwise).
// `looping` has just rendered the second pass's first frame; a song whose wrap shows no new
// row (one row that repeats) is given the first pass's loop.
int64_t SecondPassFrames(ModulePlayer& looping, int rate, size_t rows, int64_t firstLoop, int64_t limit) {
  int16_t frame[2];
  Position last = looping.Position();
  size_t started = 1;
  for (int64_t length = 1; length < limit; ++length) {
    looping.Render(frame, 1, rate);
    const Position at = looping.Position();
    if (at != last && ++started > rows) return length;
    last = at;
  }
  return firstLoop;
}

// The stretches of the continuous rendering that the stems hold, end to end.
std::vector<std::pair<int64_t, int64_t>> KeptFrames(const SongLoop& loop) {
  if (loop.Cut || loop.RestartUnplayed) return {{0, loop.EndFrame}};
  return {{0, loop.StartFrame}, {loop.FirstPassFrames, loop.FirstPassFrames + loop.EndFrame - loop.StartFrame}};
}

}  // namespace

SongLoop MeasureLoop(std::span<const uint8_t> module, int rate, int64_t maxFrames) {
  SongLoop loop;
  ModulePlayer once, looping;
  once.SetLooping(false);
  if (once.Load(module) != ModulePlayer::Loaded || looping.Load(module) != ModulePlayer::Loaded) return loop;
  // One frame at a time: the position changes at the first frame of each row, which a larger
  // piece would hide inside it.
  std::vector<RowStart> rows;
  int16_t frame[2];
  int64_t end = 0;
  for (;; ++end) {
    if (end == maxFrames) {
      loop.EndFrame = loop.FirstPassFrames = maxFrames;
      loop.Cut = true;
      return loop;
    }
    if (once.Render(frame, 1, rate) == 0) break;
    const Position at = once.Position();
    if (rows.empty() || rows.back().At != at) rows.push_back({end, at});
  }
  loop.EndFrame = loop.FirstPassFrames = end;
  if (end == 0) return loop;
  // The looping player plays the same first pass; where it goes on from there is its answer.
  std::vector<int16_t> piece(ChunkFrames * 2);
  for (int64_t played = 0; played < end; played += int64_t(ChunkFrames)) {
    looping.Render(piece.data(), size_t(std::min<int64_t>(int64_t(ChunkFrames), end - played)), rate);
  }
  looping.Render(frame, 1, rate);
  const Position restart = loop.Restart = looping.Position();
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const RowStart& row) { return row.At == restart; });
  if (found == rows.end()) {
    loop.RestartUnplayed = true;
    return loop;
  }
  loop.StartFrame = found->Frame;
  const int64_t firstLoop = end - loop.StartFrame;
  const int64_t limit = std::min(maxFrames - loop.StartFrame, 2 * firstLoop + rate);
  loop.EndFrame = loop.StartFrame + SecondPassFrames(looping, rate, size_t(rows.end() - found), firstLoop, limit);
  return loop;
}

bool MakeMusicStems(std::span<const uint8_t> module, int rate, double maxSeconds, MusicStems& stems,
                    std::string& error) {
  stems = MusicStems{};
  stems.Rate = rate;
  ModulePlayer mix;
  if (mix.Load(module) != ModulePlayer::Loaded) return true;
  stems.Loaded = true;
  const int64_t maxFrames = std::llround(maxSeconds * rate);
  stems.Loop = MeasureLoop(module, rate, maxFrames);
  const SongLoop& loop = stems.Loop;
  if (loop.Cut) {
    stems.Warnings.push_back("the song plays longer than " + std::to_string(std::lround(maxSeconds)) +
                             " seconds without starting again; the page's music is cut there and loops from its start");
  }
  if (loop.RestartUnplayed) {
    stems.Warnings.push_back("the song starts again at order " + std::to_string(loop.Restart.Order) + " row " +
                             std::to_string(loop.Restart.Row) +
                             ", which its first pass never plays; the page's music loops from its start");
  }
  const int channels = mix.ChannelCount();
  if (loop.EndFrame == 0 || channels <= 0) {
    stems.Warnings.push_back("the song is empty: the page plays no music");
    return true;
  }

  std::vector<ModulePlayer> solo(static_cast<size_t>(channels));
  std::vector<VorbisEncoder> encoders(static_cast<size_t>(channels));
  for (int channel = 0; channel < channels; ++channel) {
    std::vector<uint8_t> volumes(size_t(channels), 0);
    volumes[size_t(channel)] = ModulePlayer::FullVolume;
    solo[size_t(channel)].SetChannelVolumes(volumes);
    if (solo[size_t(channel)].Load(module) != ModulePlayer::Loaded ||
        !encoders[size_t(channel)].Begin(rate, StemQuality, channel + 1, error)) {
      if (error.empty()) error = "the module player refused the module the second time";
      return false;
    }
  }

  // Every player renders the same piece in step, so the whole song is never held.
  std::vector<int16_t> mixed(ChunkFrames * 2), alone(ChunkFrames * 2);
  std::vector<int32_t> sum(ChunkFrames * 2);
  double squares = 0.0;
  int64_t rendered = 0, compared = 0;
  for (const auto& [from, to] : KeptFrames(loop)) {
    while (rendered < to) {
      const bool kept = rendered >= from;
      const size_t count = size_t(std::min<int64_t>(int64_t(ChunkFrames), (kept ? to : from) - rendered));
      mix.Render(mixed.data(), count, rate);
      std::fill(sum.begin(), sum.end(), 0);
      for (size_t channel = 0; channel < solo.size(); ++channel) {
        solo[channel].Render(alone.data(), count, rate);
        if (!kept) continue;
        for (size_t i = 0; i < count * 2; ++i) sum[i] += alone[i];
        if (!encoders[channel].Add(alone.data(), count, error)) return false;
      }
      if (kept) {
        for (size_t i = 0; i < count * 2; ++i) {
          const int difference = sum[i] - mixed[i];
          stems.Difference.MaxAbs = std::max(stems.Difference.MaxAbs, std::abs(difference));
          squares += double(difference) * difference;
        }
        compared += int64_t(count);
      }
      rendered += int64_t(count);
    }
  }
  stems.Difference.Rms = compared > 0 ? std::sqrt(squares / double(2 * compared)) : 0.0;
  if (stems.Difference.MaxAbs > StemSumTolerance) {
    stems.Warnings.push_back("the stems add up to the player's mix only within " + std::to_string(stems.Difference.MaxAbs) +
                             " of 32768: the mix clips where the channels together are too loud, and the page's does not");
  }
  for (VorbisEncoder& encoder : encoders) {
    if (!encoder.Finish(error)) return false;
    stems.Stems.push_back(encoder.Bytes());
  }
  return true;
}
