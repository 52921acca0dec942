// The system output's mixing seam, on whatever output SDL has (the tests run SDL's dummy
// driver, which pulls its callback on its own thread like a real device).
#include "music/AudioOut.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

constexpr auto PullTimeout = std::chrono::seconds(5);
constexpr int16_t SourceLevel = 1000;

// What the overlay saw on the output's thread.
struct Seen {
  std::mutex Lock;
  std::condition_variable Changed;
  int Calls = 0;
  int Rate = 0;
  bool SourceUnderneath = false;  // the source's samples were in the buffer before the overlay

  AudioOverlay Overlay() {
    return [this](int16_t* stereo, size_t frames, int rate) {
      const std::lock_guard lock(Lock);
      ++Calls;
      Rate = rate;
      for (size_t i = 0; i < frames * 2; ++i) SourceUnderneath |= stereo[i] != 0;
      Changed.notify_all();
    };
  }
  bool WaitFor(int calls) {
    std::unique_lock lock(Lock);
    return Changed.wait_for(lock, PullTimeout, [&] { return Calls >= calls; });
  }
};

}  // namespace

TEST(AudioOutTest, AnOverlayAloneIsPulledAtTheDevicesRate) {
  if (!AudioOut::SystemAudioAvailable()) GTEST_SKIP() << "no audio output on this system";
  Seen seen;
  AudioOut out;
  ASSERT_TRUE(out.Open(nullptr, 0, nullptr, seen.Overlay()));
  ASSERT_TRUE(seen.WaitFor(2)) << "the overlay is pulled without a source";
  out.Close();
  const std::lock_guard lock(seen.Lock);
  EXPECT_GT(seen.Rate, 0);
  EXPECT_FALSE(seen.SourceUnderneath);
  EXPECT_FALSE(out.Open(nullptr, 0, nullptr, nullptr)) << "nothing to play";
}

TEST(AudioOutTest, TheOverlayIsAddedOnTopOfTheResampledSource) {
  if (!AudioOut::SystemAudioAvailable()) GTEST_SKIP() << "no audio output on this system";
  Seen seen;
  AudioOut out;
  AudioSource steady = [](int16_t* stereo, size_t frames) { std::fill_n(stereo, frames * 2, SourceLevel); };
  ASSERT_TRUE(out.Open(nullptr, 10000, steady, seen.Overlay()));
  ASSERT_TRUE(seen.WaitFor(4));
  out.Close();
  const std::lock_guard lock(seen.Lock);
  EXPECT_TRUE(seen.SourceUnderneath);
}
