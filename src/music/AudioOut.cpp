#include "music/AudioOut.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <new>
#include <system_error>
#include <thread>

namespace {

constexpr SDL_AudioFormat DeviceFormat = AUDIO_S16SYS;  // what the mixing seam adds into
constexpr int DeviceChannels = 2;
constexpr int PreferredDeviceRate = 48000;  // a request only: the device keeps its own rate
// About 21 ms at 48 kHz: volume changes are heard at once, and the output does not starve.
constexpr Uint16 CallbackFrames = 1024;
// Rendered into the resampler per step: 25.6 ms at 10 kHz, a few steps per callback.
constexpr size_t SourceChunkFrames = 256;
// Bounds one callback's steps should the resampler stop giving out what it is fed.
constexpr int MaxChunksPerCallback = 64;

// A healthy output closes within a buffer's time and its driver's drain; one that takes
// longer than this is stuck in the system's write, an output that hangs without failing.
constexpr std::chrono::milliseconds CloseTimeout{1000};

// Set once an output was left open because it would not close: SDL closes every output it
// still has when its audio is quit, and would wait for that one's thread for good.
std::atomic<bool> AnOutputWasLeftOpen{false};

// SDL's audio, initialised once for the process; quitting it at the end is harmless when a
// host has quit SDL as a whole already.
class AudioSubsystem {
 public:
  AudioSubsystem() : ready_(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}
  ~AudioSubsystem() {
    if (ready_ && !AnOutputWasLeftOpen) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  AudioSubsystem(const AudioSubsystem&) = delete;
  AudioSubsystem& operator=(const AudioSubsystem&) = delete;
  bool Ready() const { return ready_; }

 private:
  bool ready_;
};

struct StreamDeleter {
  void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
};

// Closing the device waits for its thread to leave the callback and end.
class DeviceHandle {
 public:
  DeviceHandle() = default;
  ~DeviceHandle() {
    if (id_ != 0) SDL_CloseAudioDevice(id_);
  }
  DeviceHandle(const DeviceHandle&) = delete;
  DeviceHandle& operator=(const DeviceHandle&) = delete;
  void Hold(SDL_AudioDeviceID id) { id_ = id; }
  SDL_AudioDeviceID Id() const { return id_; }

 private:
  SDL_AudioDeviceID id_ = 0;
};

}  // namespace

struct AudioOut::Device {
  AudioSource Source;
  AudioOverlay Overlay;
  int Rate = 0;  // the device's own
  std::vector<int16_t> Chunk;  // one step of source frames, allocated before the thread runs
  std::unique_ptr<SDL_AudioStream, StreamDeleter> Resampler;
  Uint8 Silence = 0;
  // Last, so that it goes first: the thread stops before anything it uses is freed.
  DeviceHandle Handle;

  static void SDLCALL Callback(void* user, Uint8* out, int length);
  void Fill(Uint8* out, int length);
  int PullResampled(Uint8* out, int length);
};

void SDLCALL AudioOut::Device::Callback(void* user, Uint8* out, int length) {
  auto* device = static_cast<Device*>(user);
  // Nothing may unwind into SDL's thread; a failed step plays as silence.
  try {
    device->Fill(out, length);
  } catch (...) {
    std::memset(out, device->Silence, static_cast<size_t>(length));
  }
}

void AudioOut::Device::Fill(Uint8* out, int length) {
  const int got = Source ? PullResampled(out, length) : 0;
  if (got < length) std::memset(out + got, Silence, static_cast<size_t>(length - got));
  if (Overlay) {
    const size_t frames = static_cast<size_t>(length) / (DeviceChannels * sizeof(int16_t));
    Overlay(reinterpret_cast<int16_t*>(out), frames, Rate);
  }
}

int AudioOut::Device::PullResampled(Uint8* out, int length) {
  const int chunkBytes = static_cast<int>(Chunk.size() * sizeof(int16_t));
  for (int step = 0;
       step < MaxChunksPerCallback && SDL_AudioStreamAvailable(Resampler.get()) < length;
       ++step) {
    Source(Chunk.data(), SourceChunkFrames);
    if (SDL_AudioStreamPut(Resampler.get(), Chunk.data(), chunkBytes) != 0) break;
  }
  return std::max(SDL_AudioStreamGet(Resampler.get(), out, length), 0);
}

bool AudioOut::SystemAudioAvailable() {
  static const AudioSubsystem subsystem;
  return subsystem.Ready();
}

std::vector<std::string> AudioOut::NamedOutputs() {
  std::vector<std::string> names;
  if (!SystemAudioAvailable()) return names;
  const int count = SDL_GetNumAudioDevices(0);  // -1 when the system cannot tell
  for (int index = 0; index < count && names.size() < MaxNamedOutputs; ++index) {
    const char* name = SDL_GetAudioDeviceName(index, 0);
    names.emplace_back(name != nullptr ? name : "");
  }
  return names;
}

AudioOut::AudioOut() = default;
AudioOut::~AudioOut() = default;

bool AudioOut::Open(const char* outputName, int sourceRate, AudioSource source, AudioOverlay overlay) {
  Close();
  if ((!source && !overlay) || (source && sourceRate <= 0) || !SystemAudioAvailable()) return false;
  try {
    auto device = std::make_unique<Device>();
    device->Source = std::move(source);
    device->Overlay = std::move(overlay);
    device->Chunk.assign(SourceChunkFrames * DeviceChannels, 0);

    SDL_AudioSpec desired{};
    desired.freq = PreferredDeviceRate;
    desired.format = DeviceFormat;
    desired.channels = DeviceChannels;
    desired.samples = CallbackFrames;
    desired.callback = Device::Callback;
    desired.userdata = device.get();
    SDL_AudioSpec obtained{};
    // Format and channels stay fixed (SDL converts behind the callback if it must), so the
    // callback always works in 16-bit stereo; only the rate and buffer size follow the device.
    const SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(outputName, 0, &desired, &obtained,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (id == 0) return false;
    device->Handle.Hold(id);

    // The device opens paused; its lock orders these writes before the callback's first run.
    SDL_LockAudioDevice(id);
    if (device->Source) {
      device->Resampler.reset(SDL_NewAudioStream(DeviceFormat, DeviceChannels, sourceRate,
                                                 obtained.format, obtained.channels,
                                                 obtained.freq));
    }
    device->Silence = obtained.silence;
    device->Rate = obtained.freq;
    SDL_UnlockAudioDevice(id);
    if (device->Source && !device->Resampler) return false;

    SDL_PauseAudioDevice(id, 0);
    device_ = std::move(device);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool AudioOut::OutputLeftOpen() { return AnOutputWasLeftOpen; }

// Closing waits for the output's thread to end. A thread stuck in the system's write would
// hold the program there for good, so the close runs on a thread of its own and is waited for
// a bounded time; an output that does not close in it stays as it is, silent, for the rest
// of the run, its device (which the stuck thread may still use) kept by the closing thread.
void AudioOut::Close() {
  if (!device_) return;
  std::shared_ptr<Device> closing = std::move(device_);
  std::promise<void> closed;
  std::future<void> done = closed.get_future();
  try {
    std::thread([device = std::move(closing), closed = std::move(closed)]() mutable {
      device.reset();
      closed.set_value();
    }).detach();
  } catch (const std::system_error&) {
    return;  // no thread to spare: the device was closed, and waited for, as the task was dropped
  }
  if (done.wait_for(CloseTimeout) != std::future_status::ready) AnOutputWasLeftOpen = true;
}

namespace {

class SdlAudioSystem final : public AudioSystem {
 public:
  bool Available() override { return AudioOut::SystemAudioAvailable(); }
  std::vector<std::string> NamedOutputs() override { return AudioOut::NamedOutputs(); }
  std::unique_ptr<AudioOutput> NewOutput() override { return std::make_unique<AudioOut>(); }
};

}  // namespace

AudioSystem& SystemAudio() {
  static SdlAudioSystem system;
  return system;
}
