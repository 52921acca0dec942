// The published page's music: where a song loops, found by playing it as the program's player
// does, for small composed songs whose rows give the answer; the stems' sum against the mix
// before encoding; the limits on a song's length and on its stems; and the stems handed out
// a piece at a time as they are encoded, each piece a file of its own, a group of stems at a
// time where the players would not fit at once.
#include "issuelib/MusicStems.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>

#include <span>
#include <string>
#include <vector>

#include "issuelib/Composer.h"
#include "support/TestFiles.h"
#include "support/TrackerModules.h"

namespace {

constexpr int Rate = 10000;  // the program's mixing rate
// At tempo T a tick lasts 2.5 / T seconds; six ticks a row.
constexpr int64_t TickFrames125 = Rate * 5 / (2 * 125), TickFrames100 = Rate * 5 / (2 * 100);
constexpr int64_t RowFrames125 = 6 * TickFrames125, RowFrames100 = 6 * TickFrames100;
// The row that sets a tempo has its first tick at the old one: the player times a tick
// before it reads the row's effects.
constexpr int64_t SlowingRowFrames = TickFrames125 + 5 * TickFrames100;

const std::string Beep = "instrument beep\n  square decay 50 ms sustain 0%\n";

std::vector<uint8_t> Composed(const std::string& score) {
  std::vector<uint8_t> module;
  std::string error;
  EXPECT_TRUE(ComposeModule(score, module, error)) << error;
  return module;
}

TEST(MusicStems, TheLoopIsWhereThePlayerStartsTheSongAgain) {
  const std::string intro = "phrase i beep\n  C-2 | --- x15\n";  // 16 rows
  const std::string song = "phrase s beep\n  E-2 | --- x31\n";   // 32 rows
  // The same 32 rows with the tempo slowed on the last: the second pass plays all of them slower.
  const std::string slowing = "phrase s beep\n  E-2 | --- x30 | tempo 100\n";
  const std::string patterns = "pattern a\n  1 i\npattern b\n  1 s\n";
  const struct {
    const char* What;
    std::string Score;
    int64_t Start, FirstPass, End;
  } cases[] = {
      {"from the top", Beep + song + "pattern b\n  1 s\norder b\n", 0, 32 * RowFrames125, 32 * RowFrames125},
      {"after an intro", Beep + intro + song + patterns + "order a |: b\n", 16 * RowFrames125,
       48 * RowFrames125, 48 * RowFrames125},
      {"with the tempo the first pass ends on", Beep + intro + slowing + patterns + "order a |: b\n", 16 * RowFrames125,
       47 * RowFrames125 + SlowingRowFrames, 16 * RowFrames125 + 32 * RowFrames100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const SongLoop loop = MeasureLoop(Composed(c.Score), Rate, int64_t(KeptMusic.Seconds) * Rate);
    EXPECT_EQ(loop.StartFrame, c.Start);
    EXPECT_EQ(loop.FirstPassFrames, c.FirstPass);
    EXPECT_EQ(loop.EndFrame, c.End);
    EXPECT_FALSE(loop.Cut);
    EXPECT_FALSE(loop.RestartUnplayed);
  }
}

TEST(MusicStems, TheStemsAddUpToTheMixBeforeEncoding) {
  const std::string module = ReadWholeFile(std::string(ZARPH_SAMPLE_ISSUE) + "/ZARPH.003");
  ASSERT_FALSE(module.empty());
  MusicStems stems;
  std::string error;
  ASSERT_TRUE(MakeMusicStems({reinterpret_cast<const uint8_t*>(module.data()), module.size()}, Rate, KeptMusic.Seconds,
                             stems, error))
      << error;
  ASSERT_TRUE(stems.Loaded);
  EXPECT_EQ(stems.Stems.size(), 4u);
  EXPECT_TRUE(stems.Warnings.empty()) << stems.Warnings.front();
  // Each of the five players rounds on its own: a step or two a sample, no more.
  EXPECT_LE(stems.Difference.MaxAbs, 8);
  EXPECT_LT(stems.Difference.Rms, 2.0);
}

TEST(MusicStems, ASongLongerThanTheLimitIsCutAndLoopsFromItsStart) {
  const std::vector<uint8_t> module = Composed(Beep + "phrase s beep\n  E-2 | --- x31\npattern b\n  1 s\norder b\n");
  const double limit = 2.0;  // shorter than the song's 3.84 s
  MusicStems stems;
  std::string error;
  ASSERT_TRUE(MakeMusicStems(module, Rate, limit, stems, error)) << error;
  EXPECT_TRUE(stems.Loop.Cut);
  EXPECT_EQ(stems.Loop.StartFrame, 0);
  EXPECT_EQ(stems.Loop.EndFrame, int64_t(limit * Rate));
  ASSERT_EQ(stems.Warnings.size(), 1u);
  EXPECT_NE(stems.Warnings[0].find("longer than 2 seconds"), std::string::npos) << stems.Warnings[0];
}

TEST(MusicStems, AModuleThePlayerRefusesHasNoStems) {
  const std::vector<uint8_t> garbage(2000, 0x5A);
  MusicStems stems;
  std::string error;
  ASSERT_TRUE(MakeMusicStems(garbage, Rate, KeptMusic.Seconds, stems, error)) << error;
  EXPECT_FALSE(stems.Loaded);
  EXPECT_TRUE(stems.Stems.empty());
}

std::span<const uint8_t> Bytes(const std::string& module) {
  return {reinterpret_cast<const uint8_t*>(module.data()), module.size()};
}

// A module of more channels than the stems keep: the last stem plays every channel from its
// own on, so the page still plays them all, and the stems still add up to the mix.
TEST(MusicStems, ChannelsPastTheMostKeptShareTheLastStem) {
  const int channels = KeptMusic.Channels + 1;
  const std::string module = WideSong(channels);
  MusicStems stems;
  std::string error;
  ASSERT_TRUE(MakeMusicStems(Bytes(module), Rate, KeptMusic.Seconds, stems, error)) << error;
  EXPECT_EQ(stems.ModuleChannels, channels);
  EXPECT_EQ(stems.StemCount, KeptMusic.Channels);
  EXPECT_EQ(stems.Stems.size(), size_t(KeptMusic.Channels));
  EXPECT_LE(stems.Difference.MaxAbs, 8) << "the last stem holds both of the last two channels";
  ASSERT_EQ(stems.Warnings.size(), 1u);
  EXPECT_NE(stems.Warnings[0].find("the first 31 a stem each and channels 32 to 33 one stem together"), std::string::npos)
      << stems.Warnings[0];
}

// However many play at once, the stems are the same: each group's players render the song
// anew, and its stems add up to its channels together.
TEST(MusicStems, StemsMadeAGroupAtATimeAddUpAsTheyDoTogether) {
  const std::string module = ReadWholeFile(std::string(ZARPH_SAMPLE_ISSUE) + "/ZARPH.003");
  for (const size_t atOnce : {size_t{1}, size_t{3}, size_t{4}}) {
    SCOPED_TRACE(atOnce);
    MusicStems stems;
    PlanMusicStems(Bytes(module), Rate, KeptMusic.Seconds, KeptMusic.Channels, stems);
    ASSERT_EQ(stems.StemCount, 4);
    std::vector<size_t> order;  // the stem of each piece handed out, in turn
    std::vector<int64_t> bytes(4, 0), pieces(4, 0);
    std::string error;
    ASSERT_TRUE(RenderMusicStems(Bytes(module), stems, [&](size_t stem, size_t piece, std::string_view file, const PieceSpread&) {
      if (order.empty() || order.back() != stem) order.push_back(stem);
      EXPECT_EQ(piece, size_t(pieces[stem])) << "stem " << stem << ": its pieces in turn";
      bytes[stem] += int64_t(file.size());
      ++pieces[stem];
      return true;
    }, error, atOnce)) << error;
    EXPECT_LE(stems.Difference.MaxAbs, 8);
    EXPECT_LT(stems.Difference.Rms, 2.0);
    for (size_t stem = 0; stem < 4; ++stem) {
      EXPECT_GT(bytes[stem], 100000) << "a stem of the song's 92 s";
      EXPECT_EQ(pieces[stem], 10) << "handed out a piece of 10 s at a time, not whole at its end";
    }
    // A group's stems take turns, and are all written before the next group's first.
    for (size_t i = 1; i < order.size(); ++i) EXPECT_GE(order[i] / atOnce, order[i - 1] / atOnce) << "piece " << i;
  }
}

// The writer's refusal stops the rendering at once, with no error of the encoder's.
TEST(MusicStems, AWriterThatRefusesStopsTheStems) {
  const std::string module = ReadWholeFile(std::string(ZARPH_SAMPLE_ISSUE) + "/ZARPH.003");
  MusicStems stems;
  PlanMusicStems(Bytes(module), Rate, KeptMusic.Seconds, KeptMusic.Channels, stems);
  int pieces = 0;
  std::string error;
  EXPECT_FALSE(RenderMusicStems(Bytes(module), stems, [&](size_t, size_t, std::string_view, const PieceSpread&) { return ++pieces < 3; }, error));
  EXPECT_EQ(pieces, 3);
  EXPECT_TRUE(error.empty()) << error;
}

// An Ogg Vorbis file in memory, decoded whole by libvorbisfile: its samples, a frame's
// channels in turn, or none when it is not one.
std::vector<int16_t> DecodedFrames(const std::string& file) {
  struct Reading {
    const std::string& Bytes;
    size_t At = 0;
  } reading{file};
  ov_callbacks callbacks{};
  callbacks.read_func = [](void* to, size_t size, size_t count, void* source) -> size_t {
    auto& r = *static_cast<Reading*>(source);
    const size_t take = std::min(size * count, r.Bytes.size() - r.At);
    std::memcpy(to, r.Bytes.data() + r.At, take);
    r.At += take;
    return size > 0 ? take / size : 0;
  };
  OggVorbis_File ogg;
  std::vector<int16_t> samples;
  if (ov_open_callbacks(&reading, &ogg, nullptr, 0, callbacks) != 0) return samples;
  char buffer[8192];
  int section = 0;
  for (long got; (got = ov_read(&ogg, buffer, sizeof buffer, 0, 2, 1, &section)) > 0;) {
    const auto* read = reinterpret_cast<const int16_t*>(buffer);
    samples.insert(samples.end(), read, read + got / 2);
  }
  ov_clear(&ogg);
  return samples;
}

// Each piece of a stem decodes alone, every piece but the last of the length asked for, and
// the pieces together hold the stem's every frame: the page plays them end to end.
TEST(MusicStems, EachPieceIsAFileOfItsOwnAndThePiecesHoldTheWholeStem) {
  // 48 rows at tempo 125: 5.76 s, looping after the 16-row intro.
  const std::vector<uint8_t> module = Composed(Beep + "phrase i beep\n  C-2 | --- x15\nphrase s beep\n  E-2 | --- x31\n"
                                               "pattern a\n  1 i\npattern b\n  1 s\norder a |: b\n");
  const struct {
    const char* What;
    int64_t PieceFrames;
  } cases[] = {
      {"one piece longer than the song", 100000},
      {"pieces that do not divide the song", 7000},
      {"pieces that end on the loop's start", 16 * RowFrames125},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    MusicStems stems;
    PlanMusicStems(module, Rate, KeptMusic.Seconds, KeptMusic.Channels, stems);
    stems.PieceFrames = c.PieceFrames;
    std::vector<std::vector<StemPiece>> pieces(size_t(stems.StemCount));
    std::string error;
    ASSERT_TRUE(RenderMusicStems(module, stems, [&](size_t stem, size_t, std::string_view file, const PieceSpread& spread) {
      pieces[stem].push_back({std::string(file), spread});
      return true;
    }, error)) << error;
    const int64_t end = stems.Loop.EndFrame;
    ASSERT_GT(end, 0);
    const size_t count = StemPieceCount(stems);
    EXPECT_EQ(count, size_t((end + c.PieceFrames - 1) / c.PieceFrames));
    for (const auto& stem : pieces) {
      ASSERT_EQ(stem.size(), count);
      int64_t frames = 0;
      for (size_t i = 0; i < stem.size(); ++i) {
        const int64_t decoded = int64_t(DecodedFrames(stem[i].File).size() / (stem[i].Spread.Mono ? 1 : 2));
        EXPECT_EQ(decoded, i + 1 < stem.size() ? c.PieceFrames : end - int64_t(i) * c.PieceFrames) << "piece " << i;
        frames += decoded;
      }
      EXPECT_EQ(frames, end);
    }
  }
}

// A piece carries its sound once where one side is the other at one gain throughout, within
// the player's rounding; silence too. Panning that moves, or two sides that differ, stay stereo.
TEST(MusicStems, APieceIsMonoWhileItsSidesAreOneSignalAtTwoGains) {
  constexpr size_t Frames = 2000;
  const auto wave = [](size_t i) { return 9000.0 * std::sin(double(i) * 0.05) + 3000.0 * std::sin(double(i) * 0.31); };
  const struct {
    const char* What;
    std::function<std::array<double, 2>(size_t)> Sides;
    PieceSpread Spread;
  } cases[] = {
      {"silence", [](size_t) { return std::array<double, 2>{0, 0}; }, {true, 1, 1}},
      {"panned left", [&](size_t i) { return std::array<double, 2>{wave(i), wave(i) / 3}; }, {true, 1, 0.33333}},
      {"panned right", [&](size_t i) { return std::array<double, 2>{wave(i) / 2, wave(i)}; }, {true, 0.5, 1}},
      {"hard left", [&](size_t i) { return std::array<double, 2>{wave(i), 0}; }, {true, 1, 0}},
      {"one side inverted", [&](size_t i) { return std::array<double, 2>{wave(i), -wave(i)}; }, {true, 1, -1}},
      {"the player's rounding", [&](size_t i) { return std::array<double, 2>{wave(i) + double(i % 7) - 3, wave(i) / 3}; },
       {true, 1, 0.33333}},
      {"panning that moves", [&](size_t i) { return std::array<double, 2>{wave(i), wave(i) * double(i) / Frames}; }, {}},
      {"two signals", [&](size_t i) { return std::array<double, 2>{wave(i), wave(i + 100)}; }, {}},
      {"a step more than rounding", [&](size_t i) { return std::array<double, 2>{wave(i) + (i == 900 ? 40 : 0), wave(i) / 3}; },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<int16_t> stereo;
    for (size_t i = 0; i < Frames; ++i) {
      for (const double side : c.Sides(i)) stereo.push_back(int16_t(std::lround(side)));
    }
    const PieceSpread spread = SpreadOf(stereo.data(), Frames);
    EXPECT_EQ(spread.Mono, c.Spread.Mono);
    EXPECT_NEAR(spread.Left, c.Spread.Left, 2e-5);
    EXPECT_NEAR(spread.Right, c.Spread.Right, 2e-5);
  }
}

// A song that pans its first channel left, right from row 16 and left again from row 40: the
// pieces the pan stays in are mono, each at its own gains, and the pieces it moves in are
// stereo. The decoded pieces at their gains are the player's channel alone.
TEST(MusicStems, EachPieceSpreadsAsThePlayerPansItsChannel) {
  constexpr int TrackerSetPanning = 0x8;
  const std::string module = TrackerModule(4, 1, {{0, 0, TrackerC2, 1, TrackerSetPanning, 0x00},
                                                  {16, 0, 0, 0, TrackerSetPanning, 0xFF},
                                                  {40, 0, 0, 0, TrackerSetPanning, 0x00}});
  MusicStems stems;
  PlanMusicStems(Bytes(module), Rate, KeptMusic.Seconds, KeptMusic.Channels, stems);
  stems.PieceFrames = Rate * 3 / 2;  // the pan moves 1.92 s and 4.8 s in: in the second piece and the fourth
  std::vector<StemPiece> first;
  std::string error;
  ASSERT_TRUE(RenderMusicStems(Bytes(module), stems, [&](size_t stem, size_t, std::string_view file, const PieceSpread& spread) {
    if (stem == 0) first.push_back({std::string(file), spread});
    return true;
  }, error)) << error;
  ASSERT_EQ(first.size(), 6u);
  const std::string_view pans[] = {"left", "moving", "right", "moving", "left", "left"};
  for (size_t piece = 0; piece < first.size(); ++piece) {
    const PieceSpread& spread = first[piece].Spread;
    EXPECT_EQ(spread.Mono, pans[piece] != "moving") << piece;
    if (pans[piece] == "left") {
      EXPECT_TRUE(spread.Left == 1.0 && spread.Right < 0.5) << piece << ": " << spread.Right;
    } else if (pans[piece] == "right") {
      EXPECT_TRUE(spread.Right == 1.0 && spread.Left < 0.5) << piece << ": " << spread.Left;
    }
  }
  // Played back at their gains, the pieces are the channel as the player pans it (the song loops
  // from its start, so the stem is its second pass, which is its first again).
  ModulePlayer player;
  ASSERT_EQ(player.Load(Bytes(module)), ModulePlayer::Loaded);
  player.SetChannelVolumes(ModulePlayer::FullVolume, 0, 0, 0);
  player.SetDithered(false);
  std::vector<int16_t> expected(size_t(stems.Loop.EndFrame) * 2), skipped(size_t(stems.Loop.FirstPassFrames) * 2);
  player.Render(skipped.data(), skipped.size() / 2, Rate);
  player.Render(expected.data(), expected.size() / 2, Rate);
  std::vector<double> played;
  for (const StemPiece& piece : first) {
    const std::vector<int16_t> samples = DecodedFrames(piece.File);
    for (size_t i = 0; i < samples.size(); ++i) {
      if (!piece.Spread.Mono) played.push_back(samples[i]);
      else for (const double gain : {piece.Spread.Left, piece.Spread.Right}) played.push_back(samples[i] * gain);
    }
  }
  ASSERT_EQ(played.size(), expected.size());
  double squares = 0, signal = 0;
  for (size_t i = 0; i < played.size(); ++i) {
    squares += std::pow(played[i] - expected[i], 2);
    signal += std::pow(double(expected[i]), 2);
  }
  EXPECT_LT(std::sqrt(squares / signal), 0.1) << "the codec's error is some 5 % of the sound";
}

}  // namespace
