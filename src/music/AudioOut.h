// The system's sound output through SDL's audio.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "music/AudioOutput.h"

class AudioOut final : public AudioOutput {
 public:
  static constexpr size_t MaxNamedOutputs = AudioSystem::MaxNamedOutputs;

  static bool SystemAudioAvailable();
  static OpeningOutputs OutputsThatOpen();

  AudioOut();
  ~AudioOut() override;
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  bool Open(const char* outputName, int sourceRate, AudioSource source, AudioOverlay overlay = nullptr) override;
  void Close() override;
  bool IsOpen() const override { return device_ != nullptr; }
  // True once an output would not close in time (one hung in the system's write) and was left
  // open, silent, for the rest of the run.
  static bool OutputLeftOpen();

 private:
  struct Device;
  std::unique_ptr<Device> device_;
};

// The system's audio through SDL, for the hosts that play sound.
AudioSystem& SystemAudio();
