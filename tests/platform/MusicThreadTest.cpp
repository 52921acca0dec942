// The music plays on the audio output's own thread while the program's thread sets its
// volumes and stops it; run under ThreadSanitizer this shows any race between the two.
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/AudioOut.h"
#include "platform/Music.h"
#include "platform/MachineFixture.h"

using MusicThreadTest = MachineTest;

TEST_F(MusicThreadTest, VolumesChangeWhileTheOutputMixes) {
  if (!AudioOut::SystemAudioAvailable()) GTEST_SKIP() << "no audio output on this system";
  namespace fs = std::filesystem;
  const std::string dir = "/tmp/zarph-music-thread-" + std::to_string(getpid());
  fs::create_directories(dir);
  fs::copy_file(ZARPH_CORPUS "/mod/jnb_jump.mod", dir + "/ZARPH.003", fs::copy_options::overwrite_existing);
  SetDataDirectory(dir);
  MusicConfigure({.System = true, .Null = true});
  MusicInit();
  uint16_t status = 99;
  MusicStart(status, 0, 10000, 0, 4, "ZARPH.003");  // the system's default output
  ASSERT_EQ(status, MusicPlaying);
  for (int i = 0; i < 300; ++i) {
    const uint8_t v = uint8_t(255 - i % 256);
    MusicSetVolumes(v, v, v, v);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  uint16_t again = 99;
  MusicStart(again, 0, 10000, 0, 4, "ZARPH.003");
  EXPECT_EQ(again, MusicAlreadyPlaying);
  MusicStop();
  MusicStop();  // harmless when nothing plays
  MusicSetVolumes(255, 255, 255, 255);
  MusicShutdown();
  fs::remove_all(dir);
}

TEST_F(MusicThreadTest, AnOutputThatCannotOpenLeavesTheMusicPlayingSilently) {
  namespace fs = std::filesystem;
  const std::string dir = "/tmp/zarph-music-fail-" + std::to_string(getpid());
  fs::create_directories(dir);
  fs::copy_file(ZARPH_CORPUS "/mod/jnb_jump.mod", dir + "/ZARPH.003", fs::copy_options::overwrite_existing);
  SetDataDirectory(dir);
  MusicConfigure({.System = true, .Null = true});
  MusicInit();
  uint16_t status = 99;
  MusicStart(status, 7, 10000, 0, 4, "ZARPH.003");  // h: an output the system does not have
  EXPECT_EQ(status, MusicPlaying) << "the program goes on, without sound";
  MusicSetVolumes(0, 0, 0, 0);
  MusicStop();
  MusicShutdown();
  fs::remove_all(dir);
}
