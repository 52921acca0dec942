// The module player against the module corpus: what loads, what is refused, and how the
// channel volumes and endless looping behave in the rendered sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "music/ModulePlayer.h"

namespace {

// ReadModFile appends a bare file name to this, so the closing slash has to stay.
const std::string ModDirectory = ZARPH_CORPUS "/mod/";

constexpr int MixRate = 10000;  // the rate the program asks the player to mix at

// A short 4-channel module with sound in its first second on channel 1.
constexpr const char* ShortModule = "openmpt_test.mod";
// A 4-channel module with all four channels sounding in its first two seconds.
constexpr const char* FourVoiceModule = "jnb_jump.mod";

// Far below the corpus's real RMS figures (over 1000 in the first second); a muted module
// renders exact zeros.
constexpr double AudibleRms = 100.0;

// A file that cannot be opened gives an empty vector instead of an error. Load refuses empty
// input, so a missing module shows up as a failed load unless the caller checks the size first.
std::vector<uint8_t> ReadModFile(const std::string& name) {
  std::ifstream file(ModDirectory + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// FromModule counts frames, while Rms is taken over the samples of both stereo channels in the
// whole buffer, including what follows the module's end.
struct Rendering {
  size_t FromModule = 0;
  double Rms = 0.0;
};

// Rendering moves the player on, so a second call continues where the first stopped. The frame
// count is cut to a whole number: 0.1 seconds at 10000 Hz is 1000 frames, or 2000 samples.
Rendering RenderSeconds(ModulePlayer& player, double seconds) {
  const size_t frames = static_cast<size_t>(seconds * MixRate);
  // Samples the player left untouched would hold 21845 and push the RMS far above the exact 0.0
  // that the silence checks demand.
  std::vector<int16_t> samples(frames * 2, int16_t{0x5555});  // a pattern silence must replace
  Rendering result;
  result.FromModule = player.Render(samples.data(), frames, MixRate);
  double sum = 0.0;
  // One factor is made a double before multiplying, so the sum of thousands of squares, each up to
  // 2^30, cannot overflow an integer.
  for (int16_t sample : samples) sum += static_cast<double>(sample) * sample;
  result.Rms = samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
  return result;
}

// Which modules load is left open: a refusal passes if the player then reports nothing loaded, and
// any status besides the two fails. A loaded module must fill the whole second, however short it
// is, because a player loops unless told otherwise.
TEST(ModulePlayerTest, EveryCorpusModuleLoadsAndRendersOrIsRefused) {
  const char* corpus[] = {"jnb_bump.mod",
                          "jnb_jump.mod",
                          "jnb_scores.mod",
                          "libxmp_load_st_shift_base_finetune.mod",
                          "libxmp_play_mod_bad_invloop.mod",
                          "mzx_CV_BOSS.MOD",
                          "mzx_CV_TECH.MOD",
                          "openmpt_test.mod"};
  for (const char* name : corpus) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = ReadModFile(name);
    // Without this check a missing file would pass for a refused module, since empty bytes are not
    // loadable either.
    ASSERT_FALSE(bytes.empty()) << "corpus file missing";
    ModulePlayer player;
    const int status = player.Load(bytes);
    if (status == ModulePlayer::NotLoadable) {
      EXPECT_FALSE(player.IsLoaded());
      continue;
    }
    ASSERT_EQ(status, ModulePlayer::Loaded);
    EXPECT_EQ(RenderSeconds(player, 1.0).FromModule, size_t{MixRate});
  }
}

TEST(ModulePlayerTest, BadInputIsRefusedAndRendersSilence) {
  const std::vector<uint8_t> real = ReadModFile(ShortModule);
  // The second case below copies the first 100 bytes, which needs a file at least that long.
  ASSERT_GT(real.size(), 100u);
  std::vector<uint8_t> random(4096);
  // The fixed seed gives the same 4096 bytes on every run, so a failure can be repeated.
  std::mt19937 generator(1234);
  for (uint8_t& byte : random) byte = static_cast<uint8_t>(generator());

  const struct {
    const char* What;
    std::vector<uint8_t> Bytes;
  } cases[] = {
      {"empty", {}},
      {"first 100 bytes of a module", {real.begin(), real.begin() + 100}},
      {"random bytes", random},
  };
  for (const auto& badInput : cases) {
    SCOPED_TRACE(badInput.What);
    ModulePlayer player;
    EXPECT_EQ(player.Load(badInput.Bytes), ModulePlayer::NotLoadable);
    EXPECT_FALSE(player.IsLoaded());
    // Rendering with nothing loaded is allowed: it reports no frames from the module but still
    // overwrites the buffer with zeros.
    const Rendering rendering = RenderSeconds(player, 0.1);
    EXPECT_EQ(rendering.FromModule, 0u);
    EXPECT_EQ(rendering.Rms, 0.0);
  }
}

TEST(ModulePlayerTest, FailedLoadDropsThePreviousModule) {
  ModulePlayer player;
  ASSERT_EQ(player.Load(ReadModFile(ShortModule)), ModulePlayer::Loaded);
  const std::vector<uint8_t> garbage(512, 0xAB);
  EXPECT_EQ(player.Load(garbage), ModulePlayer::NotLoadable);
  EXPECT_EQ(RenderSeconds(player, 0.1).Rms, 0.0);
}

// Full volume is also what an unset channel gets, so those rows would pass even if an early
// setting were lost. The row with volume 0 set before loading is the one that shows the player
// keeps volumes and applies them to the module it loads next.
TEST(ModulePlayerTest, VolumesSilenceOrPassTheModuleWhetherSetBeforeOrAfterLoading) {
  const struct {
    uint8_t Volume;
    bool SetBeforeLoad;
    bool Audible;
  } cases[] = {
      {ModulePlayer::FullVolume, false, true},
      {ModulePlayer::FullVolume, true, true},
      {0, false, false},
      {0, true, false},
  };
  const std::vector<uint8_t> bytes = ReadModFile(ShortModule);
  for (const auto& volumeCase : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << int{volumeCase.Volume}
                                    << (volumeCase.SetBeforeLoad ? " before" : " after")
                                    << " loading");
    ModulePlayer player;
    const uint8_t v = volumeCase.Volume;
    if (volumeCase.SetBeforeLoad) player.SetChannelVolumes(v, v, v, v);
    ASSERT_EQ(player.Load(bytes), ModulePlayer::Loaded);
    if (!volumeCase.SetBeforeLoad) player.SetChannelVolumes(v, v, v, v);
    const double rms = RenderSeconds(player, 1.0).Rms;
    if (volumeCase.Audible) {
      EXPECT_GT(rms, AudibleRms);
    } else {
      EXPECT_EQ(rms, 0.0);
    }
  }
}

TEST(ModulePlayerTest, EachVolumeReachesItsOwnChannel) {
  const std::vector<uint8_t> bytes = ReadModFile(FourVoiceModule);
  for (int solo = 0; solo < ModulePlayer::VolumeChannels; ++solo) {
    SCOPED_TRACE(testing::Message() << "only channel " << solo + 1 << " at full volume");
    // All volumes start at zero and one is raised: solo 2 gives 0, 0, FullVolume, 0. If that
    // volume reached no channel, the rendering would be silent.
    uint8_t volumes[ModulePlayer::VolumeChannels] = {};
    volumes[solo] = ModulePlayer::FullVolume;
    ModulePlayer player;
    ASSERT_EQ(player.Load(bytes), ModulePlayer::Loaded);
    player.SetChannelVolumes(volumes[0], volumes[1], volumes[2], volumes[3]);
    EXPECT_GT(RenderSeconds(player, 2.0).Rms, AudibleRms);
  }
}

// The muted player runs alongside to show that starting the song again does not reset the channel
// volumes to full.
TEST(ModulePlayerTest, KeepsPlayingPastTheEndWithTheVolumesKept) {
  const std::vector<uint8_t> bytes = ReadModFile(ShortModule);
  ModulePlayer playing;
  ModulePlayer muted;
  ASSERT_EQ(playing.Load(bytes), ModulePlayer::Loaded);
  ASSERT_EQ(muted.Load(bytes), ModulePlayer::Loaded);
  muted.SetChannelVolumes(0, 0, 0, 0);
  const double duration = playing.DurationSeconds();
  // With a duration of zero the two passes below would render nothing, and the later checks would
  // only see the first pass.
  ASSERT_GT(duration, 0.0);

  // Two whole passes, then the start of the third.
  RenderSeconds(playing, 2 * duration);
  RenderSeconds(muted, 2 * duration);
  const Rendering again = RenderSeconds(playing, 1.0);
  EXPECT_EQ(again.FromModule, size_t{MixRate});
  EXPECT_GT(again.Rms, AudibleRms);
  EXPECT_EQ(RenderSeconds(muted, 1.0).Rms, 0.0);
}

TEST(ModulePlayerTest, VolumesForTheFirstChannelsLeaveTheRestAtFullVolume) {
  const std::vector<uint8_t> bytes = ReadModFile(FourVoiceModule);
  const struct {
    std::vector<uint8_t> Volumes;
    bool Audible;
  } cases[] = {
      {{0, 0, 0, 0}, false},
      {{0, 0, 0}, true},  // channel 4 at full volume
      {{0, 0, 0, 0, 255, 255}, false},  // volumes past the module's channels change nothing
      {{}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Volumes.size() << " volumes");
    ModulePlayer player;
    ASSERT_EQ(player.Load(bytes), ModulePlayer::Loaded);
    // The cases rest on this count: three zeros leave exactly one channel sounding, and the fifth
    // and sixth volumes have no channel to act on.
    EXPECT_EQ(player.ChannelCount(), 4);
    player.SetChannelVolumes(c.Volumes);
    const double rms = RenderSeconds(player, 2.0).Rms;
    if (c.Audible) {
      EXPECT_GT(rms, AudibleRms);
    } else {
      EXPECT_EQ(rms, 0.0);
    }
  }
}

TEST(ModulePlayerTest, NotLoopingEndsAtTheEndOfThePass) {
  const std::vector<uint8_t> bytes = ReadModFile(ShortModule);
  ModulePlayer player;
  player.SetLooping(false);
  ASSERT_EQ(player.Load(bytes), ModulePlayer::Loaded);
  const double duration = player.DurationSeconds();
  EXPECT_EQ(player.Position(), (ModulePlayer::SongPosition{0, 0}));
  // Twice the duration is asked for but only one pass may come from the module. For a 10 second
  // song that is 200000 frames requested and about 100000 delivered, give or take 100 frames,
  // which is 10 ms.
  const Rendering pass = RenderSeconds(player, 2 * duration);
  EXPECT_NEAR(double(pass.FromModule), duration * MixRate, 0.01 * MixRate);
  // The end is lasting: further rendering does not start the song again.
  EXPECT_EQ(RenderSeconds(player, 1.0).FromModule, 0u);
  // Looping again, the song goes on from where it starts again.
  player.SetLooping(true);
  ASSERT_EQ(player.Load(bytes), ModulePlayer::Loaded);
  // The product is worked out in the same order as in RenderSeconds, so both cut to the same whole
  // number of frames.
  EXPECT_EQ(RenderSeconds(player, 2 * duration).FromModule, size_t(2 * duration * MixRate));
}

// Dithered, each player adds noise of its own; undithered, the same module gives the same
// samples every time, whether the setting came before the module or after it.
TEST(ModulePlayerTest, AnUnditheredPlayerGivesTheSameSamplesEveryTime) {
  const std::vector<uint8_t> bytes = ReadModFile(FourVoiceModule);
  const auto render = [&](bool dithered, bool setFirst) {
    ModulePlayer player;
    if (setFirst) player.SetDithered(dithered);
    // This is an EXPECT because a failed ASSERT returns without a value, which does not compile in
    // a lambda that returns samples.
    EXPECT_EQ(player.Load(bytes), ModulePlayer::Loaded);
    if (!setFirst) player.SetDithered(dithered);
    // One second in stereo: 10000 frames of two samples each.
    std::vector<int16_t> samples(2 * MixRate);
    player.Render(samples.data(), MixRate, MixRate);
    return samples;
  };
  EXPECT_TRUE(render(false, true) == render(false, false));
  EXPECT_TRUE(render(false, true) == render(false, true));
  EXPECT_FALSE(render(true, true) == render(true, true)) << "the default dither is the library's own noise";
}

}  // namespace
