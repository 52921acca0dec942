// The music plays on the audio output's own thread while the program's thread sets its
// volumes and stops it; run under ThreadSanitizer this shows any race between the two.
#include <chrono>
#include <filesystem>
#include <thread>

#include "music/AudioOut.h"
#include "music/Music.h"
#include "support/MachineFixture.h"

namespace {

// A data directory holding a real module as ZARPH.003, and a player that may use the
// system's outputs.
class MusicThreadTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    dir_ = "/tmp/zarph-music-thread-" + std::to_string(getpid());
    std::filesystem::create_directories(dir_);
    std::filesystem::copy_file(ZARPH_CORPUS "/mod/jnb_jump.mod", dir_ + "/ZARPH.003",
                               std::filesystem::copy_options::overwrite_existing);
    SetDataDirectory(dir_);
    MusicConfigure({.System = &SystemAudio(), .Null = true});
    MusicInit();
  }
  void TearDown() override {
    MusicShutdown();
    std::filesystem::remove_all(dir_);
    MachineTest::TearDown();
  }
  std::string dir_;
};

}  // namespace

TEST_F(MusicThreadTest, VolumesChangeWhileTheOutputMixes) {
  if (!AudioOut::SystemAudioAvailable()) GTEST_SKIP() << "no audio output on this system";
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
}

TEST_F(MusicThreadTest, AnOutputThatCannotOpenLeavesTheMusicPlayingSilently) {
  uint16_t status = 99;
  MusicStart(status, 7, 10000, 0, 4, "ZARPH.003");  // h: an output the system does not have
  EXPECT_EQ(status, MusicNoOutput) << "the program goes on, without sound, and the status says so";
  MusicSetVolumes(0, 0, 0, 0);
  MusicStop();
}
