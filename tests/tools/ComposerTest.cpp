// The composer against the issue's own score and against scores with mistakes in them: the
// theme must load in the program's player, run a minute before it loops and sound on every
// channel; a small score must give the bytes the format lays down; each mistake must be
// reported on its line.
#include "issuelib/Composer.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "music/ModulePlayer.h"
#include "support/TestFiles.h"

namespace {

// Where a 4-channel "M.K." module keeps what these tests read back.
constexpr size_t SongNameSize = 20;       // the song's name opens the file
constexpr size_t SampleHeaderSize = 30;   // 31 of them follow the name
constexpr size_t SampleLengthAt = 22;     // within a header, in big-endian words
constexpr size_t SampleVolumeAt = 25;
constexpr size_t LoopStartAt = 26, LoopLengthAt = 28;
// The name and the 31 headers take 20 + 31 * 30 = 950 bytes. The order table from 952 has 128
// one-byte entries, which puts the tag at 1080 and the patterns right after its four characters.
constexpr size_t SongLengthOffset = 950;  // orders played, then the order the song restarts at
constexpr size_t RestartOffset = 951;
constexpr size_t OrderTableOffset = 952;
constexpr size_t TagOffset = 1080;
constexpr size_t PatternsOffset = 1084;
constexpr size_t PatternSize = 64 * 4 * 4;  // rows x channels x bytes a cell

constexpr int MixRate = 10000;       // the rate the program mixes at
constexpr double AudibleRms = 300;   // the theme's channels measure over 1000 where they play
constexpr double QuietRms = 100;     // below this for half a second the mix has gone silent

// Found by way of this source's own path as the compiler saw it, so the tests need the source tree
// when they run.
const std::filesystem::path ThemeScore =
    std::filesystem::path(__FILE__).parent_path() / "../../issue/music/theme.score";

// Uses EXPECT because a gtest ASSERT cannot leave a function that returns a value. The caller goes
// on after a failure, so tests check the module's size before they index into it.
std::vector<uint8_t> Composed(const std::string& score) {
  std::vector<uint8_t> module;
  std::string error;
  EXPECT_TRUE(ComposeModule(score, module, error)) << error;
  return module;
}

// Lengths in the format count 16-bit words, high byte first: the bytes 00h 11h give 17, which is
// 34 bytes of sample data.
size_t Word(const std::vector<uint8_t>& bytes, size_t offset) { return size_t(bytes[offset] << 8 | bytes[offset + 1]); }

// Samples are numbered from 1, as in the pattern cells. The length of sample 2 is at 20 + 1 * 30 +
// 22 = 72.
size_t SampleField(int sample, size_t field) {
  return SongNameSize + size_t(sample - 1) * SampleHeaderSize + field;
}

// Patterns are stored row by row with the four channels of a row side by side. Pattern 0, row 31,
// channel 3 starts at 1084 + (31 * 4 + 3) * 4 = 1592. Channels count from 0 here but from 1 in a
// score, and nothing checks the range.
std::vector<uint8_t> Cell(const std::vector<uint8_t>& bytes, size_t pattern, size_t row, size_t channel) {
  const auto at = bytes.begin() + std::ptrdiff_t(PatternsOffset + pattern * PatternSize + (row * 4 + channel) * 4);
  return {at, at + 4};
}

// The whole of one pass through the song, with only the channels given at full volume.
std::vector<int16_t> RenderPass(const std::vector<uint8_t>& module, std::array<uint8_t, 4> volumes) {
  ModulePlayer player;
  EXPECT_EQ(player.Load(module), ModulePlayer::Loaded);
  player.SetChannelVolumes(volumes[0], volumes[1], volumes[2], volumes[3]);
  // The duration is known only after Load. A frame holds two samples, so a 60 second song needs
  // 600000 frames and 1200000 values, while Render is given the number of frames.
  std::vector<int16_t> samples(size_t(player.DurationSeconds() * MixRate) * 2);
  player.Render(samples.data(), samples.size() / 2, MixRate);
  return samples;
}

// Sums in double because the squares of 16-bit samples soon overflow an int. A count of 0 gives 0
// rather than a division by zero, and first + count must not pass the end of the samples.
double Rms(const std::vector<int16_t>& samples, size_t first, size_t count) {
  double sum = 0;
  for (size_t i = first; i < first + count; ++i) sum += double(samples[i]) * samples[i];
  return count ? std::sqrt(sum / double(count)) : 0.0;
}

}  // namespace

TEST(Composer, ThemeIsAFourChannelModuleOfOverAMinute) {
  const std::string score = ReadWholeFile(ThemeScore);
  // ReadWholeFile gives an empty string for a file it cannot read, so a wrong path is caught here
  // and not as a composing error.
  ASSERT_FALSE(score.empty()) << "cannot read " << ThemeScore;
  const std::vector<uint8_t> module = Composed(score);
  ASSERT_GT(module.size(), PatternsOffset);
  EXPECT_EQ(std::string(module.begin() + TagOffset, module.begin() + TagOffset + 4), "M.K.");
  EXPECT_EQ(Composed(score), module) << "the same score gives the same bytes";

  // Loads the bytes with libopenmpt directly to ask for the channel count. The check that follows
  // is an EXPECT, which does not return, so the module is always destroyed.
  openmpt_module* plain = openmpt_module_create_from_memory2(module.data(), module.size(), nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(openmpt_module_get_num_channels(plain), 4);
  openmpt_module_destroy(plain);

  ModulePlayer player;
  ASSERT_EQ(player.Load(module), ModulePlayer::Loaded);
  EXPECT_GE(player.DurationSeconds(), 60.0);
  EXPECT_LE(player.DurationSeconds(), 180.0) << "a background tune, not a suite";
}

// Each channel is rendered with the other three at volume 0 and judged second by second, so a part
// that drops out for long stretches fails even if the full mix hides it.
TEST(Composer, ThemeSoundsOnEachChannelMostOfTheSong) {
  const std::vector<uint8_t> module = Composed(ReadWholeFile(ThemeScore));
  ASSERT_FALSE(module.empty());
  for (size_t channel = 0; channel < 4; ++channel) {
    SCOPED_TRACE(testing::Message() << "channel " << channel + 1 << " alone");
    std::array<uint8_t, 4> volumes{};
    volumes[channel] = ModulePlayer::FullVolume;
    const std::vector<int16_t> samples = RenderPass(module, volumes);
    // One second is 20000 values, two for each frame. The loop leaves out a last part shorter than
    // that.
    const size_t second = 2 * MixRate;
    size_t sounding = 0, seconds = 0;
    for (size_t at = 0; at + second <= samples.size(); at += second, ++seconds) {
      if (Rms(samples, at, second) > AudibleRms) ++sounding;
    }
    ASSERT_GT(seconds, 60u);
    // The division rounds down: of 80 seconds more than 60 must sound, of 61 more than 45.
    EXPECT_GT(sounding, seconds * 3 / 4) << sounding << " of " << seconds << " seconds";
  }
}

TEST(Composer, ThemeNeverFallsSilentOrClips) {
  const std::vector<uint8_t> module = Composed(ReadWholeFile(ThemeScore));
  ASSERT_FALSE(module.empty());
  const std::vector<int16_t> samples = RenderPass(module, {255, 255, 255, 255});
  const size_t halfSecond = MixRate;  // two samples a frame
  for (size_t at = 0; at + halfSecond <= samples.size(); at += halfSecond) {
    // The offset counts values, two a frame, so 30000 is reported as 1.5 s.
    EXPECT_GT(Rms(samples, at, halfSecond), QuietRms) << "silent at " << double(at) / (2 * MixRate) << " s";
  }
  // A mix that is too loud is cut off at the ends of the 16-bit range, so a sample that touches
  // either end counts as clipped.
  const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
  EXPECT_GT(*low, INT16_MIN);
  EXPECT_LT(*high, INT16_MAX);
}

TEST(Composer, SmallScoreGivesTheFormatsHeader) {
  // Both phrases are 4 steps long and repeated 16 times, which fills the 64 rows, so no cell is
  // needed to end a pattern early.
  const std::vector<uint8_t> module = Composed(
      "title Tiny tune\n"
      "instrument beep\n"
      "  square\n"
      "  volume 40\n"
      "instrument click\n"
      "  base C-3\n"
      "  noise decay 10 ms\n"
      "phrase p beep\n"
      "  C-2 | --- | E-2 v32 | ---\n"
      "phrase q\n"
      "  click | --- x3\n"
      "pattern one\n"
      "  1 p x16\n"
      "  2 q x16\n"
      "pattern two\n"
      "  1 p x16\n"
      "order one |: two one\n");
  ASSERT_GT(module.size(), PatternsOffset);
  EXPECT_EQ(std::string(module.begin(), module.begin() + SongNameSize), std::string("Tiny tune") + std::string(11, '\0'));
  // One 32-sample cycle looped after the word of silence every sample starts with.
  EXPECT_EQ(Word(module, SampleField(1, SampleLengthAt)), 17u);
  EXPECT_EQ(module[SampleField(1, SampleVolumeAt)], 40);
  // The loop starts at word 1 to leave out the silent word, and 1 + 16 gives the length of 17.
  EXPECT_EQ(Word(module, SampleField(1, LoopStartAt)), 1u);
  EXPECT_EQ(Word(module, SampleField(1, LoopLengthAt)), 16u);
  // 10 ms at C-3's 16574 Hz is 166 samples, with the silent word 84 words, and no loop.
  EXPECT_EQ(Word(module, SampleField(2, SampleLengthAt)), 84u);
  // The click sets no volume and gets 64, the highest the format has.
  EXPECT_EQ(module[SampleField(2, SampleVolumeAt)], 64);
  // A loop length of one word is how the format says that a sample does not loop.
  EXPECT_EQ(Word(module, SampleField(2, LoopLengthAt)), 1u);
  EXPECT_EQ(Word(module, SampleField(3, SampleLengthAt)), 0u) << "an unused slot";

  EXPECT_EQ(module[SongLengthOffset], 3);
  // The mark stands before the second entry of the order, and entries count from 0.
  EXPECT_EQ(module[RestartOffset], 1) << "|: marks where the song starts again";
  EXPECT_EQ(std::vector<uint8_t>(module.begin() + OrderTableOffset, module.begin() + OrderTableOffset + 4),
            (std::vector<uint8_t>{0, 1, 0, 0}));
  EXPECT_EQ(std::string(module.begin() + TagOffset, module.begin() + TagOffset + 4), "M.K.");
  const size_t samplesAt = PatternsOffset + 2 * PatternSize;
  // Pattern one plays twice but is stored once, so two patterns come before the samples. The
  // samples take 17 * 2 = 34 and 84 * 2 = 168 bytes, and unused slots take none.
  ASSERT_EQ(module.size(), samplesAt + 34 + 168);
  EXPECT_EQ(module[samplesAt], 0);
  EXPECT_EQ(module[samplesAt + 1], 0);
  EXPECT_NE(module[samplesAt + 2], 0) << "the square starts at full level";

  EXPECT_EQ(Cell(module, 0, 0, 0), (std::vector<uint8_t>{0x01, 0xAC, 0x10, 0x00}));  // C-2, sample 1
  // E-2 has the period 0x153, which is 339. The volume has no field of its own in a cell: v32
  // becomes effect C with 32 as its parameter, and shares the third byte with sample number 1.
  EXPECT_EQ(Cell(module, 0, 2, 0), (std::vector<uint8_t>{0x01, 0x53, 0x10 | 0x0C, 32}));
  EXPECT_EQ(Cell(module, 0, 0, 1), (std::vector<uint8_t>{0x00, 0xD6, 0x20, 0x00}));  // the click at C-3
  EXPECT_EQ(Cell(module, 0, 1, 1), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(Composer, EnvelopesDecideWhetherASampleLoops) {
  // Loop lengths are in words of two samples. A 32-sample cycle gives 16, an octave down doubles
  // it to 32 and an octave up halves it to 8.
  const struct {
    const char* Layers;
    size_t LoopWords;  // 1 for none
  } cases[] = {
      {"  square\n", 16},                                     // one 32-sample cycle held
      {"  square decay 10 ms\n", 1},                          // a decay dies away unless told
      {"  square decay 10 ms sustain 50%\n", 16},
      {"  square attack 10 ms\n", 16},
      {"  saw octave -1\n", 32},                              // an octave down, twice the cycle
      {"  sine octave 1\n  saw octave -2 decay 5 ms\n", 8},  // the layer that dies away is not looped
      {"  noise decay 10 ms\n", 1},
      {"  sine 200 Hz -> 50 Hz over 20 ms decay 30 ms\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Layers);
    const std::vector<uint8_t> module =
        Composed(std::string("instrument a\n") + c.Layers + "phrase p a\n  C-2\npattern x\n  1 p x64\norder x\n");
    ASSERT_GT(module.size(), PatternsOffset);
    const size_t length = Word(module, SampleField(1, SampleLengthAt));
    const size_t loopStart = Word(module, SampleField(1, LoopStartAt));
    EXPECT_EQ(Word(module, SampleField(1, LoopLengthAt)), c.LoopWords);
    if (c.LoopWords > 1) {
      // Playback stays inside a loop once it is reached, so sample data after the loop would never
      // be heard. For the plain square this is 1 + 16 = 17.
      EXPECT_EQ(loopStart + c.LoopWords, length) << "the loop ends the sample";
    } else {
      EXPECT_EQ(loopStart, 0u);
    }
  }
}

TEST(Composer, StepsBecomeTheirCells) {
  // The first two bytes hold the period, the third the sample number and the effect, the fourth
  // the parameter. "D#3 vib 4 2" gives period 0x0B4 = 180, then 0x14 for sample 1 with effect 4,
  // then 0x42. Speed and tempo share effect F, where values below 32 mean speed. A note without a
  // name, such as G#1, takes the phrase's instrument.
  const struct {
    const char* Step;
    std::vector<uint8_t> Bytes;
  } cases[] = {
      {"C-1 beep", {0x03, 0x58, 0x10, 0x00}},  {"B-3 beep", {0x00, 0x71, 0x10, 0x00}},
      {"Bb2 beep", {0x00, 0xF0, 0x10, 0x00}},  {"G#1", {0x02, 0x1A, 0x10, 0x00}},
      {"click", {0x00, 0xD6, 0x20, 0x00}},     {"---", {0, 0, 0, 0}},
      {"...", {0, 0, 0, 0}},                   {"arp 3 7", {0, 0, 0x00, 0x37}},
      {"D#3 vib 4 2", {0x00, 0xB4, 0x14, 0x42}}, {"off", {0, 0, 0x0C, 0x00}},
      {"v64", {0, 0, 0x0C, 0x40}},             {"up 2", {0, 0, 0x01, 0x02}},
      {"down 3", {0, 0, 0x02, 0x03}},          {"glide 8", {0, 0, 0x03, 0x08}},
      {"offset 4", {0, 0, 0x09, 0x04}},        {"fade 4", {0, 0, 0x0A, 0x04}},
      {"swell 3", {0, 0, 0x0A, 0x30}},         {"retrig 3", {0, 0, 0x0E, 0x93}},
      {"cut 2", {0, 0, 0x0E, 0xC2}},           {"delay 1", {0, 0, 0x0E, 0xD1}},
      {"speed 3", {0, 0, 0x0F, 0x03}},         {"tempo 140", {0, 0, 0x0F, 0x8C}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Step);
    // The phrase is this one step repeated for 64 rows, so row 0 is enough to check.
    const std::vector<uint8_t> module = Composed(std::string("instrument beep\n  square\ninstrument click\n  base C-3\n"
                                                             "  noise decay 5 ms\nphrase p beep\n  ") +
                                                 c.Step + "\npattern a\n  1 p x64\norder a\n");
    ASSERT_GT(module.size(), PatternsOffset + PatternSize);
    EXPECT_EQ(Cell(module, 0, 0, 0), c.Bytes);
  }
}

TEST(Composer, HighSampleNumbersSplitAcrossTheCell) {
  std::string score;
  // 17 is 0x11, the first number with something in both halves: the upper half goes to the top of
  // the first byte, beside the period 0x1AC, and the lower half to the third byte.
  for (int i = 1; i <= 17; ++i) score += "instrument i" + std::to_string(i) + "\n  sine\n";
  const std::vector<uint8_t> module = Composed(score + "phrase p\n  C-2 i17\npattern a\n  4 p x64\norder a\n");
  ASSERT_GT(module.size(), PatternsOffset + PatternSize);
  EXPECT_EQ(Cell(module, 0, 0, 3), (std::vector<uint8_t>{0x11, 0xAC, 0x10, 0x00}));
}

TEST(Composer, TranspositionMovesNotesButNotDrumHits) {
  // Two semitones up from C-2 is D-2, period 0x17D = 381. A hit written as a bare instrument name
  // plays at that instrument's base note, which the +2 must not move.
  const std::vector<uint8_t> module = Composed(
      "instrument beep\n  square\ninstrument click\n  base C-3\n  noise decay 5 ms\n"
      "phrase p beep\n  C-2 | click\npattern a\n  1 p +2 x32\norder a\n");
  ASSERT_GT(module.size(), PatternsOffset + PatternSize);
  EXPECT_EQ(Cell(module, 0, 0, 0), (std::vector<uint8_t>{0x01, 0x7D, 0x10, 0x00}));  // D-2
  EXPECT_EQ(Cell(module, 0, 1, 0), (std::vector<uint8_t>{0x00, 0xD6, 0x20, 0x00}));  // still C-3
}

TEST(Composer, SpeedTempoAndShortPatternsBecomeEffectsThePlayerFollows) {
  const std::vector<uint8_t> module = Composed(
      "tempo 150\nspeed 3\ninstrument beep\n  square\nphrase p beep\n  C-2 | ---\n"
      "pattern half\n  1 p x16\norder half half\n");
  ASSERT_GT(module.size(), PatternsOffset + PatternSize);
  // The pattern has 2 * 16 = 32 rows, so its last row, 31, needs effect D to go on to the next
  // pattern. Without it the player would run through all 64 rows.
  EXPECT_EQ(Cell(module, 0, 31, 3), (std::vector<uint8_t>{0, 0, 0x0D, 0x00})) << "the early end";
  // A cell holds one effect, so the speed and the tempo need two cells of the first row. They go
  // to the empty channels, the last one first, and leave the notes of channel 1 alone.
  EXPECT_EQ(Cell(module, 0, 0, 3), (std::vector<uint8_t>{0, 0, 0x0F, 3}));
  EXPECT_EQ(Cell(module, 0, 0, 2), (std::vector<uint8_t>{0, 0, 0x0F, 150}));
  // The bytes could be right and still not be obeyed, so the player's own duration is checked too:
  // 3.2 s. If the early end were ignored, the song would last about twice as long.
  ModulePlayer player;
  ASSERT_EQ(player.Load(module), ModulePlayer::Loaded);
  // Two passes of 32 rows, 3 ticks each, a tick 2.5 / 150 s.
  EXPECT_NEAR(player.DurationSeconds(), 2 * 32 * 3 * 2.5 / 150, 0.01);
}

TEST(Composer, MistakesAreReportedOnTheirLine) {
  const std::string beep = "instrument beep\n  square\n";                     // lines 1-2
  const std::string tune = beep + "phrase p beep\n  C-2 | ---\n";             // lines 3-4
  const std::string song = tune + "pattern a\n  1 p x32\norder a\n";          // lines 5-7
  const struct {
    const char* What;
    std::string Score;
    int Line;
    const char* Says;
  } cases[] = {
      {"an unknown heading", "title x\ntempo 125\nmelody A\n", 3, "\"melody\""},
      {"an indented line under nothing", "  C-2\n", 1, "indented"},
      {"a title too long", "title " + std::string(21, 'x') + "\n", 1, "20 characters"},
      {"a tempo too slow", "tempo 20\n", 1, "tempo"},
      {"an unknown wave", "instrument a\n  sawtooth\n", 2, "\"sawtooth\""},
      {"a volume over 64", beep + "  volume 65\n", 3, "volume"},
      {"noise that sustains", "instrument a\n  noise decay 9 ms sustain 50%\n", 2, "sustain"},
      {"a sweep without its time", "instrument a\n  sine 200 Hz -> 50 Hz 30 ms\n", 2, "sweep"},
      {"a lowpass over half the rate", beep + "  lowpass 9000 Hz\n", 3, "lowpass"},
      {"a base after the layers", beep + "  base C-3\n", 3, "base"},
      {"an instrument without a wave", "instrument a\n  volume 30\nphrase p a\n", 1, "no wave"},
      {"a name that is a note", "instrument C-2\n", 1, "cannot name"},
      {"an instrument twice", beep + beep, 3, "twice"},
      {"a note above B-3", tune + "  C-4\n", 5, "C-4"},
      {"an unknown word in a step", tune + "  C-2 kik\n", 5, "\"kik\""},
      {"two effects in a step", tune + "  C-2 v30 arp 3 7\n", 5, "one effect"},
      {"an empty step", tune + "  C-2 || D-2\n", 5, "empty step"},
      {"a loud step", tune + "  C-2 v65\n", 5, "volume"},
      {"an unknown phrase", tune + "pattern a\n  1 q\n", 6, "\"q\""},
      {"a channel given twice", tune + "pattern a\n  1 p\n  1 p\n", 7, "twice"},
      {"channels of unequal length", tune + "pattern a\n  1 p\n  2 p x2\norder a\n", 5, "channel 2"},
      {"a pattern over 64 rows", tune + "pattern a\n  1 p x33\norder a\n", 5, "64"},
      {"a transposition out of range", tune + "pattern a\n  1 p +30\n", 6, "leaves C-1 to B-3"},
      {"an unknown pattern in the order", song + "  b\n", 8, "\"b\""},
      {"a second order", song + "order a\n", 8, "twice"},
      {"no order", tune + "pattern a\n  1 p\n", 6, "no order"},
      {"a sample too long", "instrument beep\n  base B-3\n  noise decay 5000 ms\n" + song.substr(beep.size()), 1,
       "bytes"},
      {"no room for the tempo", "tempo 140\n" + beep + "phrase p beep\n  C-2 v10\npattern a\n  1 p x64\n"
                                "  2 p x64\n  3 p x64\n  4 p x64\norder a\n", 6, "every channel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Filled beforehand so that a module cleared or partly written before the error would show.
    std::vector<uint8_t> module{1, 2, 3};
    std::string error;
    EXPECT_FALSE(ComposeModule(c.Score, module, error));
    EXPECT_EQ(error.rfind("line " + std::to_string(c.Line) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.Says), std::string::npos) << error;
    EXPECT_EQ(module, (std::vector<uint8_t>{1, 2, 3})) << "the module is left alone";
  }
}
