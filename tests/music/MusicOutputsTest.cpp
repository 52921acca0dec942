// The device list and the music start against a system whose outputs do or do not open: only
// what opens is offered, the prompt ignores letters it did not list, and a start whose output
// did not open says so in its status and in the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "music/AudioOutput.h"
#include "music/Music.h"
#include "support/MachineFixture.h"

namespace {

// A system that answers with a fixed set of outputs, and whose outputs open as told.
class FakeSystem final : public AudioSystem {
 public:
  FakeSystem(OpeningOutputs opening, bool opens) : opening_(std::move(opening)), opens_(opens) {}
  OpeningOutputs OutputsThatOpen() override { return opening_; }
  std::unique_ptr<AudioOutput> NewOutput() override { return std::make_unique<Output>(opens_); }

 private:
  class Output final : public AudioOutput {
   public:
    explicit Output(bool opens) : opens_(opens) {}
    bool Open(const char*, int, AudioSource, AudioOverlay) override { return open_ = opens_; }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }

   private:
    bool opens_, open_ = false;
  };
  OpeningOutputs opening_;
  bool opens_;
};

class MusicOutputsTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    dir_ = "/tmp/zarph-music-outputs-" + std::to_string(getpid());
    std::filesystem::create_directories(dir_);
    std::filesystem::copy_file(ZARPH_CORPUS "/mod/jnb_jump.mod", dir_ + "/ZARPH.003",
                               std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    MusicShutdown();
    MusicConfigure({});
    std::filesystem::remove_all(dir_);
    MachineTest::TearDown();
  }
  // Lists the devices with `keys` pressed, on a machine whose music may use `system`.
  uint16_t Choose(AudioSystem& system, const std::string& keys) {
    Start(keys);
    SetDataDirectory(dir_);
    MusicConfigure({.System = &system, .Null = false});
    BeginTrace();
    uint16_t device = 0;
    MusicChooseDevice(device);
    return device;
  }
  static bool Has(const std::vector<std::string>& events, const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  std::string dir_;
};

}  // namespace

TEST_F(MusicOutputsTest, OnlyOutputsThatOpenAreListedAndOthersCannotBePicked) {
  const struct {
    const char* What;
    OpeningOutputs Opening;
    std::string Keys;  // the first listed letter is the last key
    std::string Letters;
    uint16_t Device;
  } cases[] = {
      {"no output opens", {}, "a b h i j", "j", MusicNoSound},
      {"only a named output opens", {false, {"Speakers"}}, "a b", "bj", 1},
      {"the default and two named outputs", {true, {"One", "Two"}}, "d a", "abcj", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    FakeSystem system(c.Opening, true);
    EXPECT_EQ(Choose(system, c.Keys), c.Device);
    const std::vector<std::string> events = Events(EndTrace());
    EXPECT_TRUE(Has(events, "music devices " + c.Letters)) << testing::PrintToString(events);
    EXPECT_EQ(RowText(1, 1, 28).find("Default system output") != std::string::npos, c.Opening.Default);
  }
}

TEST_F(MusicOutputsTest, AStartWhoseOutputDoesNotOpenSaysSoAndGoesOn) {
  const struct {
    const char* What;
    bool Opens;
    uint16_t Device;
    uint16_t Status;
    const char* Output;
  } cases[] = {
      {"the default output opens", true, 0, MusicPlaying, "music output Default system output"},
      {"a named output opens", true, 1, MusicPlaying, "music output Speakers"},
      {"the listed output fails to open", false, 0, MusicNoOutput, "music output none"},
      {"a device number that was not listed", true, 5, MusicNoOutput, "music output none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    FakeSystem system({true, {"Speakers"}}, c.Opens);
    Choose(system, "j");
    uint16_t status = 99;
    MusicStart(status, c.Device, 10000, 0, 4, "ZARPH.003");
    EXPECT_EQ(status, c.Status);
    uint16_t again = 99;
    MusicStart(again, c.Device, 10000, 0, 4, "ZARPH.003");
    EXPECT_EQ(again, MusicAlreadyPlaying) << "the module plays, heard or not";
    MusicStop();
    const std::vector<std::string> events = Events(EndTrace());
    EXPECT_TRUE(Has(events, c.Output)) << testing::PrintToString(events);
  }
}
