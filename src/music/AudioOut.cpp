#include "music/AudioOut.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "music/LibraryMessages.h"
#include "pc/Diagnostics.h"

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

// An output opens within a driver's handshake with its card or server; one that takes longer
// is waiting on something that may never come (a sound server that hangs, a file output that
// is a pipe nobody reads), and is given up, its opening thread left to end when it can.
constexpr std::chrono::milliseconds OpenTimeout{2000};

// Set once an output was left open because it would not close, or an open was given up: SDL
// closes every output it still has when its audio is quit, and would wait for that one's
// thread for good.
std::atomic<bool> AnOutputWasLeftOpen{false};
// Set once an open was given up: a sound system that hung once is not asked again, so that no
// later open holds the program for its timeout too (and SDL's opening keeps its list of
// devices locked while it waits, so asking for that list would hang).
std::atomic<bool> AnOpenHung{false};

// SDL's audio, initialised once for the process; quitting it at the end is harmless when a
// host has quit SDL as a whole already.
class AudioSubsystem {
 public:
  AudioSubsystem() : ready_((CatchLibraryMessages(), SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)) {
    if (!ready_) ReportDiagnostic(std::string("SDL: the system's audio does not start: ") + SDL_GetError());
  }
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

namespace {

// Format and channels stay fixed (SDL converts behind the callback if it must), so the
// callback always works in 16-bit stereo; only the rate and buffer size follow the device.
constexpr int OpenFlags = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE;

// What an opening thread and the program's thread share; the one that ends last frees it.
struct OpenAttempt {
  std::mutex Lock;
  std::condition_variable Finished;
  bool Done = false;     // guarded by Lock
  bool GivenUp = false;  // guarded by Lock
  SDL_AudioDeviceID Id = 0;
  SDL_AudioSpec Obtained{};
};

// Opening waits on the driver, which may wait for good (see OpenTimeout), so it runs on a
// thread of its own and is waited for a bounded time. A device that opens after it was given
// up is closed by its opening thread: it opened paused, so its callback and `desired`'s data,
// which may be gone by then, were never used.
SDL_AudioDeviceID OpenInTime(const char* outputName, const SDL_AudioSpec& desired, SDL_AudioSpec& obtained) {
  auto attempt = std::make_shared<OpenAttempt>();
  std::optional<std::string> name;
  if (outputName != nullptr) name = outputName;
  try {
    std::thread([attempt, name = std::move(name), desired] {
      SDL_AudioSpec got{};
      const SDL_AudioDeviceID id = SDL_OpenAudioDevice(name ? name->c_str() : nullptr, 0, &desired, &got, OpenFlags);
      if (id == 0) {
        ReportDiagnostic("cannot open the audio output " + (name ? "\"" + *name + "\"" : std::string("(default)")) +
                         ": " + SDL_GetError());  // SDL keeps its error per thread
      }
      std::unique_lock lock(attempt->Lock);
      if (attempt->GivenUp) {
        lock.unlock();
        if (id != 0) SDL_CloseAudioDevice(id);
        return;
      }
      attempt->Id = id;
      attempt->Obtained = got;
      attempt->Done = true;
      attempt->Finished.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return 0;  // no thread to spare: no output
  }
  std::unique_lock lock(attempt->Lock);
  if (!attempt->Finished.wait_for(lock, OpenTimeout, [&] { return attempt->Done; })) {
    attempt->GivenUp = true;
    AnOpenHung = true;
    AnOutputWasLeftOpen = true;
    ReportDiagnostic("the audio output " + (outputName ? "\"" + std::string(outputName) + "\"" : std::string("(default)")) +
                     " did not open in time; the music stays silent");
    return 0;
  }
  obtained = attempt->Obtained;
  return attempt->Id;
}

// The outputs SDL names, in its order.
std::vector<std::string> ReportedOutputs() {
  std::vector<std::string> names;
  const int count = SDL_GetNumAudioDevices(0);  // -1 when the system cannot tell
  for (int index = 0; index < count; ++index) {
    const char* name = SDL_GetAudioDeviceName(index, 0);
    names.emplace_back(name != nullptr ? name : "");
  }
  return names;
}

// Opened and closed at once: SDL cannot tell whether an output would open without opening it.
bool OpensNow(const char* outputName) {
  AudioOut trial;
  const bool opened = trial.Open(outputName, 0, nullptr, [](int16_t*, size_t, int) {});
  trial.Close();
  return opened;
}

}  // namespace

OpeningOutputs AudioOut::OutputsThatOpen() {
  OpeningOutputs outputs;
  if (!SystemAudioAvailable() || AnOpenHung) return outputs;
  // Listed first: an open left hanging holds SDL's list of devices locked for good.
  const std::vector<std::string> reported = ReportedOutputs();
  outputs.Default = OpensNow(nullptr);
  for (const std::string& name : reported) {
    if (outputs.Named.size() == MaxNamedOutputs) break;
    if (OpensNow(name.c_str())) outputs.Named.push_back(name);
  }
  return outputs;
}

AudioOut::AudioOut() = default;
AudioOut::~AudioOut() = default;

bool AudioOut::Open(const char* outputName, int sourceRate, AudioSource source, AudioOverlay overlay) {
  Close();
  if ((!source && !overlay) || (source && sourceRate <= 0) || !SystemAudioAvailable() || AnOpenHung) return false;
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
    const SDL_AudioDeviceID id = OpenInTime(outputName, desired, obtained);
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
  OpeningOutputs OutputsThatOpen() override { return AudioOut::OutputsThatOpen(); }
  std::unique_ptr<AudioOutput> NewOutput() override { return std::make_unique<AudioOut>(); }
};

}  // namespace

AudioSystem& SystemAudio() {
  static SdlAudioSystem system;
  return system;
}
