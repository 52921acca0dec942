// The system's sound output. The music is mixed at the program's own low rate and resampled
// here to whatever the output runs at; the output pulls it on its own thread.
//
// Mixing seam: sound made at the source rate (the module) comes through the resampler; a
// source with sharp edges, such as the speaker's square-wave tone, belongs after it, made at
// the device's rate and added to the device's samples, so its edges are not smeared by the
// low mixing rate. The device always delivers 16-bit stereo to the callback for that reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Fills `frames` frames of 16-bit interleaved stereo at the source rate the output was opened
// with. Runs on the output's thread: it must lock whatever it shares with the program.
using AudioSource = std::function<void(int16_t* interleavedStereo, size_t frames)>;
// Adds its sound to `frames` frames of 16-bit interleaved stereo at the device's `rate`, on
// the output's thread, after the source's resampled sound is in place.
using AudioOverlay = std::function<void(int16_t* interleavedStereo, size_t frames, int rate)>;

// One sound output of the system.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Opens the named output (nullptr: the system's default) and starts pulling `source`, which
  // mixes at `sourceRate` Hz, and `overlay`, when given. Either may be empty, not both.
  // Closes any output opened before. False when it cannot be opened, or does not open in a
  // bounded time (a sound system that hangs: no output is opened after that).
  virtual bool Open(const char* outputName, int sourceRate, AudioSource source, AudioOverlay overlay) = 0;
  // Stops the pulling and closes the output; once it returns, `source` is no longer called.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
};

// The outputs of the system that open now: only those are offered, since one that cannot
// open (no card, a sound server that is not running) would play nothing.
struct OpeningOutputs {
  bool Default = false;  // the system's default output
  std::vector<std::string> Named;  // the named ones, in the system's order
};

// The system's sound, as a host that has one hands it to the music.
class AudioSystem {
 public:
  // The device table has letters b..h for the outputs the system names.
  static constexpr size_t MaxNamedOutputs = 7;

  virtual ~AudioSystem() = default;
  // Tries each output the system has (initialising its audio the first time), at most
  // MaxNamedOutputs named ones; all empty without audio. Each try is bounded in time.
  virtual OpeningOutputs OutputsThatOpen() = 0;
  virtual std::unique_ptr<AudioOutput> NewOutput() = 0;
};
