#include "issuelib/MusicStems.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include <malloc.h>

#include "issuelib/VorbisEncoder.h"
#include "music/ModulePlayer.h"

namespace {

// libvorbis's quality scale runs from -0.1 to 1. At the program's 10 kHz a stem holds
// nothing above 5 kHz; 0.4 keeps the synthesized samples' bright edges (hats, saws) that lower
// qualities smear, at about 30 kbit/s a stem, a quarter more than 0.2 (docs/FORMATS.md has
// the sizes and errors measured).
constexpr float StemQuality = 0.4f;

// Each player rounds its 16-bit output on its own (undithered, so that the stems are the same
// every run), so the stems' sum strays from the mix by a step or so; more than this is the mix
// clipping where the channels together are louder than 16 bits hold, which each stem alone is not.
constexpr int StemSumTolerance = 16;

// A side panned at a gain strays from the other side at that gain by what the player's mixing
// rounds, in fixed point, side by side: up to 6.3 steps of 32,768 on the sample issue. A mono
// piece within this of both sides is heard as the stereo one (the codec's own error is some 200
// steps); more is panning that moves over the piece.
constexpr double SpreadTolerance = 8.0;

constexpr size_t ChunkFrames = 4096;  // rendered a chunk at a time
// The Ogg serial number of a stem's piece: the stem's number plus this for each piece before.
constexpr size_t PieceSerialStride = 256;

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

// The heap the process holds, in bytes, as the C library counts it; it stays put where another
// allocator serves the heap (a sanitizer's), and then every stem plays at once.
size_t HeapInUse() {
  const struct mallinfo2 heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

// The stems made a group at a time, each group's players rendering the kept frames in step with
// a player of the group's channels together, which their stems must add up to.
struct StemGroups {
  std::span<const uint8_t> Module;
  MusicStems& Stems;
  VorbisEncoder& Encoder;
  const StemWriter& Write;
  std::vector<std::vector<int16_t>> Pieces = {};  // each stem's piece so far, stereo, the group's first stem first
  std::vector<int16_t> Mono = {};
  double Squares = 0.0;
  int64_t Compared = 0;

  // The stem's channels at full volume, every other at 0: its own channel, or, for the last
  // stem of a module with more channels than stems, every channel from its own on.
  std::vector<uint8_t> Volumes(size_t first, size_t end) const {
    const size_t channels = size_t(Stems.ModuleChannels);
    std::vector<uint8_t> volumes(channels, 0);
    const bool shared = end == size_t(Stems.StemCount) && Stems.ModuleChannels > Stems.StemCount;
    for (size_t channel = first; channel < (shared ? channels : end); ++channel) volumes[channel] = ModulePlayer::FullVolume;
    return volumes;
  }

  // A player holds the module's samples, decoded: a module of many large ones would take
  // gigabytes in a player per stem, so no more stems play at once than fit the budget with
  // their group's player (one at the least).
  size_t StemsAtOnce(size_t budgetBytes) const {
    const size_t count = size_t(Stems.StemCount), before = HeapInUse();
    ModulePlayer probe;
    probe.Load(Module);
    const size_t after = HeapInUse();
    if (after <= before) return count;
    return std::clamp<size_t>(budgetBytes / (after - before), 2, count + 1) - 1;
  }

  // A stem's piece is encoded and goes out as soon as it ends: a stem is never held whole. Each
  // piece is an Ogg stream of its own, numbered apart from every other; it is mono when it
  // spreads so, the louder side kept.
  bool EndPiece(size_t stem, std::vector<int16_t>& samples, size_t piece, std::string& error) {
    const size_t frames = samples.size() / 2;
    const PieceSpread spread = SpreadOf(samples.data(), frames);
    const int16_t* sound = samples.data();
    if (spread.Mono) {
      const size_t side = spread.Left == 1.0 ? 0 : 1;
      Mono.resize(frames);
      for (size_t i = 0; i < frames; ++i) Mono[i] = samples[2 * i + side];
      sound = Mono.data();
    }
    const bool encoded = Encoder.Begin(Stems.Rate, spread.Mono ? 1 : 2, StemQuality,
                                       int(stem + 1 + PieceSerialStride * piece), error) &&
                         Encoder.Add(sound, frames, error) && Encoder.Finish(error);
    samples.clear();
    return encoded && Write(stem, piece, Encoder.TakeBytes(), spread);
  }

  void Compare(const int32_t* sum, const int16_t* mixed, size_t frames) {
    for (size_t i = 0; i < frames * 2; ++i) {
      const int difference = sum[i] - mixed[i];
      Stems.Difference.MaxAbs = std::max(Stems.Difference.MaxAbs, std::abs(difference));
      Squares += double(difference) * difference;
    }
    Compared += int64_t(frames);
  }

  // Stems `first` to `end` and their group's channels together, played through in step.
  bool Render(size_t first, size_t end, std::string& error) {
    const int rate = Stems.Rate;
    ModulePlayer together;
    together.SetChannelVolumes(Volumes(first, end));
    together.SetDithered(false);
    std::vector<ModulePlayer> solo(end - first);
    bool loaded = together.Load(Module) == ModulePlayer::Loaded;
    for (size_t stem = first; stem < end; ++stem) {
      solo[stem - first].SetChannelVolumes(Volumes(stem, stem + 1));
      solo[stem - first].SetDithered(false);
      loaded = loaded && solo[stem - first].Load(Module) == ModulePlayer::Loaded;
    }
    if (!loaded) {
      error = "the module player refused the module the second time";
      return false;
    }
    std::vector<int16_t> mixed(ChunkFrames * 2), alone(ChunkFrames * 2);
    std::vector<int32_t> sum(ChunkFrames * 2);
    const int64_t pieceFrames = Stems.PieceFrames;
    int64_t rendered = 0, stemAt = 0;  // frames of the rendering, and of the stems
    size_t piece = 0;
    Pieces.assign(end - first, {});
    for (auto& samples : Pieces) samples.reserve(size_t(pieceFrames) * 2);
    for (const auto& [from, to] : KeptFrames(Stems.Loop)) {
      while (rendered < to) {
        const bool kept = rendered >= from;
        if (kept && stemAt == int64_t(piece + 1) * pieceFrames) {
          for (size_t stem = first; stem < end; ++stem) {
            if (!EndPiece(stem, Pieces[stem - first], piece, error)) return false;
          }
          ++piece;
        }
        const int64_t pieceLeft = int64_t(piece + 1) * pieceFrames - stemAt;
        const size_t frames = size_t(std::min<int64_t>({int64_t(ChunkFrames), (kept ? to : from) - rendered,
                                                         kept ? pieceLeft : int64_t(ChunkFrames)}));
        together.Render(mixed.data(), frames, rate);
        std::fill(sum.begin(), sum.end(), 0);
        for (size_t stem = first; stem < end; ++stem) {
          solo[stem - first].Render(alone.data(), frames, rate);
          if (!kept) continue;
          for (size_t i = 0; i < frames * 2; ++i) sum[i] += alone[i];
          Pieces[stem - first].insert(Pieces[stem - first].end(), alone.begin(), alone.begin() + std::ptrdiff_t(frames * 2));
        }
        if (kept) Compare(sum.data(), mixed.data(), frames);
        rendered += int64_t(frames);
        if (kept) stemAt += int64_t(frames);
      }
    }
    for (size_t stem = first; stem < end; ++stem) {
      if (!EndPiece(stem, Pieces[stem - first], piece, error)) return false;
    }
    return true;
  }
};

}  // namespace

PieceSpread SpreadOf(const int16_t* stereo, size_t frames) {
  double left = 0, right = 0, both = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double l = stereo[2 * i], r = stereo[2 * i + 1];
    left += l * l;
    right += r * r;
    both += l * r;
  }
  PieceSpread spread{.Mono = true};
  if (left == 0 && right == 0) return spread;
  // The quieter side as the louder at the gain that fits best, which is then at most 1 either way.
  const size_t loud = left >= right ? 0 : 1;
  const double scale = std::pow(10.0, SpreadGainDecimals);
  const double gain = std::round(both / (loud == 0 ? left : right) * scale) / scale;
  for (size_t i = 0; i < frames; ++i) {
    if (std::abs(stereo[2 * i + 1 - loud] - gain * stereo[2 * i + loud]) > SpreadTolerance) return {};
  }
  (loud == 0 ? spread.Right : spread.Left) = gain;
  return spread;
}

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

void PlanMusicStems(std::span<const uint8_t> module, int rate, double maxSeconds, int maxChannels, MusicStems& stems) {
  stems = MusicStems{};
  stems.Rate = rate;
  stems.PieceFrames = int64_t{StemPieceSeconds} * rate;
  ModulePlayer mix;
  if (mix.Load(module) != ModulePlayer::Loaded) return;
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
  stems.ModuleChannels = mix.ChannelCount();
  if (loop.EndFrame == 0 || stems.ModuleChannels <= 0) {
    stems.Warnings.push_back("the song is empty: the page plays no music");
    return;
  }
  stems.StemCount = std::min(stems.ModuleChannels, std::max(maxChannels, 1));
  if (stems.ModuleChannels > stems.StemCount) {
    stems.Warnings.push_back("the module mixes " + std::to_string(stems.ModuleChannels) + " channels; the page keeps at most " +
                             std::to_string(stems.StemCount) + (stems.StemCount > 1 ? " stems" : " stem") + ", and gives " +
                             (stems.StemCount > 1 ? "the first " + std::to_string(stems.StemCount - 1) + " a stem each and " : "") +
                             "channels " + std::to_string(stems.StemCount) + " to " +
                             std::to_string(stems.ModuleChannels) + " one stem together");
  }
}

bool RenderMusicStems(std::span<const uint8_t> module, MusicStems& stems, const StemWriter& write, std::string& error,
                      size_t stemsAtOnce) {
  const size_t count = size_t(stems.StemCount);
  if (!stems.Loaded || count == 0) return true;
  if (stems.PieceFrames <= 0) stems.PieceFrames = int64_t{StemPieceSeconds} * stems.Rate;
  VorbisEncoder encoder;
  StemGroups groups{module, stems, encoder, write};
  const size_t group = stemsAtOnce > 0 ? std::min(stemsAtOnce, count) : groups.StemsAtOnce(StemPlayersBudgetBytes);
  for (size_t first = 0; first < count; first += group) {
    if (!groups.Render(first, std::min(count, first + group), error)) return false;
  }
  stems.Difference.Rms = groups.Compared > 0 ? std::sqrt(groups.Squares / double(2 * groups.Compared)) : 0.0;
  if (stems.Difference.MaxAbs > StemSumTolerance) {
    stems.Warnings.push_back("the stems add up to the player's mix only within " + std::to_string(stems.Difference.MaxAbs) +
                             " of 32768: the mix clips where the channels together are too loud, and the page's does not");
  }
  return true;
}

bool MakeMusicStems(std::span<const uint8_t> module, int rate, double maxSeconds, MusicStems& stems,
                    std::string& error, int maxChannels, size_t stemsAtOnce) {
  PlanMusicStems(module, rate, maxSeconds, maxChannels, stems);
  stems.Stems.assign(size_t(stems.StemCount), {});
  return RenderMusicStems(module, stems, [&](size_t stem, size_t piece, std::string_view file, const PieceSpread& spread) {
    stems.Stems[stem].resize(std::max(stems.Stems[stem].size(), piece + 1));
    stems.Stems[stem][piece] = {std::string(file), spread};
    return true;
  }, error, stemsAtOnce);
}

size_t StemPieceCount(const MusicStems& stems) {
  if (stems.StemCount <= 0 || stems.PieceFrames <= 0 || stems.Loop.EndFrame <= 0) return 0;
  return size_t((stems.Loop.EndFrame + stems.PieceFrames - 1) / stems.PieceFrames);
}
