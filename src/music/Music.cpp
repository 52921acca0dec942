#include "music/Music.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "music/AudioOutput.h"
#include "music/ModulePlayer.h"
#include "pc/Platform.h"
#include "pc/SharedLock.h"
#include "music/Speaker.h"
#include "pc/Trace.h"

namespace {

// Device numbers the program stores and passes back to MusicStart.
constexpr uint16_t DefaultOutputDevice = 0;  // a.
constexpr uint16_t LastNamedOutputDevice = AudioSystem::MaxNamedOutputs;  // b..h are 1..7
constexpr uint16_t NullOutputDevice = 8;  // i.

constexpr char DefaultOutputLetter = 'a';
constexpr char NullOutputLetter = 'i';
constexpr char NoSoundLetter = 'j';

constexpr const char* DefaultOutputName = "Default system output";
constexpr const char* NullOutputName = "Null output (silent)";
constexpr const char* NoSoundName = "No sound";
constexpr const char* UnnamedOutputName = "Unnamed output";

constexpr std::string_view EntryGap = ".    ";  // between an entry's letter and its name
constexpr std::string_view DevicePrompt = "Select an output device : ";
constexpr uint8_t ExtendedKey = 0;  // the first byte of a two-byte key; its scan code follows

// A listed line ends one column short of the screen's edge: a character written in the last
// column would wrap the cursor, and the line end would then leave an empty line.
constexpr size_t EntryLetterColumns = 1;
constexpr size_t MaxNameLength = TextColumns - 1 - EntryLetterColumns - EntryGap.size();

struct DeviceEntry {
  char Letter;
  uint16_t Device;
  std::string Name;
};

struct PlayerState {
  MusicOutputs Offered;
  // The system's outputs that opened when first asked in this run: the device list and the
  // start both go by it, so that a device number means the output that was listed.
  std::optional<OpeningOutputs> Opening;
  SharedMutex Lock;
  ModulePlayer Module;  // guarded by Lock: the output's thread mixes from it
  // After Module, so that it is closed, and its thread stopped, before Module goes. None
  // without a system output.
  std::unique_ptr<AudioOutput> Output;
  bool Playing = false;
};

PlayerState State;

// The speaker sounds on the music's output while that is open, and on an output of its own
// otherwise, so that it is heard whatever device the user chose for the music.
struct SpeakerState {
  bool Enabled = false;         // a host with sound asked for it
  bool OwnOutputFailed = false;  // the system refused an output: the speaker stays silent
  std::atomic<uint16_t> Hertz{0};  // read on the output's thread
  std::unique_ptr<AudioOutput> OwnOutput;
};

SpeakerState Speaker;

AudioOverlay SpeakerOverlay() {
  return [wave = SquareWave()](int16_t* interleavedStereo, size_t frames, int rate) mutable {
    wave.AddTo(interleavedStereo, frames, rate, Speaker.Hertz.load(std::memory_order_relaxed));
  };
}

bool IsOpen(const std::unique_ptr<AudioOutput>& output) { return output && output->IsOpen(); }

void Close(const std::unique_ptr<AudioOutput>& output) {
  if (output) output->Close();
}

const OpeningOutputs& SystemOutputs() {
  if (!State.Opening) {
    State.Opening = State.Offered.System != nullptr ? State.Offered.System->OutputsThatOpen() : OpeningOutputs{};
  }
  return *State.Opening;
}

void OpenSpeakerOutput() {
  if (!Speaker.Enabled || Speaker.OwnOutputFailed || !Speaker.OwnOutput || Speaker.OwnOutput->IsOpen() ||
      IsOpen(State.Output)) {
    return;
  }
  if (State.Opening && !State.Opening->Default) {
    Speaker.OwnOutputFailed = true;  // the default output was tried for the list and did not open
    return;
  }
  Speaker.OwnOutputFailed = !Speaker.OwnOutput->Open(nullptr, 0, nullptr, SpeakerOverlay());
}

// The console shows code page 437; SDL names outputs in UTF-8. Each character beyond ASCII
// (one lead byte and its continuation bytes) shows as one '?', control characters too.
std::string ConsoleName(const std::string& name) {
  std::string shown;
  for (const char byte : name) {
    const auto code = static_cast<unsigned char>(byte);
    const bool continuation = (code & 0xC0) == 0x80;
    if (continuation) continue;
    shown += (code < 0x20 || code >= 0x7F) ? '?' : byte;
    if (shown.size() == MaxNameLength) break;
  }
  return shown.empty() ? UnnamedOutputName : shown;
}

std::vector<DeviceEntry> ListDevices() {
  std::vector<DeviceEntry> entries;
  const OpeningOutputs& system = SystemOutputs();
  if (system.Default) entries.push_back({DefaultOutputLetter, DefaultOutputDevice, DefaultOutputName});
  for (size_t index = 0; index < system.Named.size(); ++index) {
    entries.push_back({static_cast<char>(DefaultOutputLetter + 1 + index),
                       static_cast<uint16_t>(DefaultOutputDevice + 1 + index), ConsoleName(system.Named[index])});
  }
  if (State.Offered.Null) entries.push_back({NullOutputLetter, NullOutputDevice, NullOutputName});
  entries.push_back({NoSoundLetter, MusicNoSound, NoSoundName});
  return entries;
}

char LowerCase(uint8_t key) {
  return (key >= 'A' && key <= 'Z') ? static_cast<char>(key - 'A' + 'a') : static_cast<char>(key);
}

const DeviceEntry& WaitForListedKey(const std::vector<DeviceEntry>& entries) {
  for (;;) {
    const uint8_t key = ReadKeyChar();
    if (key == ExtendedKey) {
      ReadKeyChar();  // the scan code: no device is chosen by an extended key
      continue;
    }
    const char letter = LowerCase(key);
    const auto chosen = std::find_if(entries.begin(), entries.end(),
                                     [letter](const DeviceEntry& e) { return e.Letter == letter; });
    if (chosen != entries.end()) return *chosen;
  }
}

// The whole file in memory, through the data directory's own name matching.
uint16_t ReadModuleFile(std::string_view fileName, std::vector<uint8_t>& bytes) {
  DataFile file;
  if (file.Open(fileName, 1) != IoOk) return MusicNotLoaded;
  int64_t size = 0;
  if (file.Size(size) != IoOk || size <= 0 || size > MaxModuleBytes) return MusicNotLoaded;
#if defined(__cpp_exceptions)
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return MusicOutOfMemory;
  }
#else
  // Without exceptions an allocation that fails ends the program; the module's size is
  // bounded above, so only a machine short of memory gets there.
  bytes.resize(static_cast<size_t>(size));
#endif
  if (file.Read(bytes.data(), static_cast<uint32_t>(size)) != IoOk) return MusicNotLoaded;
  return MusicPlaying;
}

// The output `device` names, as the trace names it; empty for one that is not there.
std::string OutputName(uint16_t device) {
  if (device == DefaultOutputDevice) return DefaultOutputName;
  if (device == NullOutputDevice) return State.Offered.Null ? NullOutputName : "";
  if (device > LastNamedOutputDevice) return "";
  const std::vector<std::string>& names = SystemOutputs().Named;
  const size_t index = static_cast<size_t>(device - DefaultOutputDevice - 1);
  return index < names.size() ? names[index] : "";
}

// A system output that cannot be opened leaves the module playing unheard, as on the null
// output; the status tells (MusicNoOutput), and the program goes on either way. True when
// the music is heard, or meant to be silent (the null output, "No sound").
bool OpenOutput(uint16_t device, int mixRate) {
  if (device == MusicNoSound) {
    TraceEvent("music output none");
    return true;
  }
  const std::string name = OutputName(device);
  bool opened = device == NullOutputDevice && !name.empty();
  if (device <= LastNamedOutputDevice && State.Output && !name.empty()) {
    AudioSource source = [mixRate](int16_t* interleavedStereo, size_t frames) {
      const SharedLock lock(State.Lock);
      State.Module.Render(interleavedStereo, frames, mixRate);
    };
    AudioOverlay overlay = Speaker.Enabled ? SpeakerOverlay() : nullptr;
    Close(Speaker.OwnOutput);  // the music's output carries the speaker from here on
    const char* systemName = device == DefaultOutputDevice ? nullptr : name.c_str();
    opened = State.Output->Open(systemName, mixRate, std::move(source), std::move(overlay));
    if (Speaker.Hertz != 0) OpenSpeakerOutput();
  }
  TraceEvent("music output %s", opened ? ConsoleName(name).c_str() : "none");
  return opened;
}

uint16_t StartPlaying(uint16_t device, uint16_t rate, std::string_view fileName) {
  std::vector<uint8_t> bytes;
  const uint16_t readStatus = ReadModuleFile(fileName, bytes);
  if (readStatus != MusicPlaying) return readStatus;
  {
    const SharedLock lock(State.Lock);
    switch (State.Module.Load(bytes)) {
      case ModulePlayer::Loaded:
        break;
      case ModulePlayer::OutOfMemory:
        return MusicOutOfMemory;
      default:
        return MusicNotLoaded;
    }
  }
  const bool heard = OpenOutput(device, std::clamp<int>(rate, ModulePlayer::LowestRate, ModulePlayer::HighestRate));
  State.Playing = true;
  return heard ? MusicPlaying : MusicNoOutput;
}

// Never called with State.Lock held: closing the output waits for a callback that may be
// waiting for the lock.
void StopPlaying() {
  Close(State.Output);
  if (Speaker.Hertz != 0) OpenSpeakerOutput();
  const SharedLock lock(State.Lock);
  State.Module.Unload();
  State.Playing = false;
}

}  // namespace

void MusicConfigure(MusicOutputs outputs) {
  Speaker.Hertz = 0;
  StopPlaying();
  Speaker.OwnOutput.reset();
  State.Output.reset();
  State.Offered = outputs;
  State.Opening.reset();
  if (outputs.System != nullptr) {
    State.Output = outputs.System->NewOutput();
    Speaker.OwnOutput = outputs.System->NewOutput();
  }
}

void MusicInit() {
  StopPlaying();
  {
    const SharedLock lock(State.Lock);
    State.Module = ModulePlayer();  // back to full volume
  }
  TraceEvent("music init");
}

void MusicChooseDevice(uint16_t& device) {
  const std::vector<DeviceEntry> entries = ListDevices();
  std::string letters;
  for (const DeviceEntry& entry : entries) {
    WriteText(entry.Letter);
    WriteText(EntryGap);
    WriteText(entry.Name);
    WriteLineEnd();
    letters += entry.Letter;
  }
  WriteLineEnd();
  WriteText(DevicePrompt);
  TraceEvent("music devices %s", letters.c_str());

  const DeviceEntry& chosen = WaitForListedKey(entries);
  WriteText(chosen.Letter);
  WriteLineEnd();
  device = chosen.Device;
}

void MusicSetVolumes(uint8_t channel1, uint8_t channel2, uint8_t channel3, uint8_t channel4) {
  {
    const SharedLock lock(State.Lock);
    State.Module.SetChannelVolumes(channel1, channel2, channel3, channel4);
  }
  TraceEvent("music volumes %u %u %u %u", unsigned{channel1}, unsigned{channel2},
             unsigned{channel3}, unsigned{channel4});
}

void MusicStart(uint16_t& status, uint16_t device, uint16_t rate, uint8_t option1, uint8_t option2,
                std::string_view fileName) {
  status = State.Playing ? MusicAlreadyPlaying : StartPlaying(device, rate, fileName);
  TraceEvent("music start device=%u rate=%u options=%u,%u file=%.*s status=%u", unsigned{device},
             unsigned{rate}, unsigned{option1}, unsigned{option2},
             static_cast<int>(fileName.size()), fileName.data(), unsigned{status});
}

void MusicStop() {
  StopPlaying();
  TraceEvent("music stop");
}

void MusicShutdown() {
  Speaker.Hertz = 0;
  StopPlaying();
  Close(Speaker.OwnOutput);
}

void SpeakerOutputEnable() {
  Speaker.Enabled = true;
  Speaker.OwnOutputFailed = false;
}

void SpeakerTone(uint16_t hertz) {
  Speaker.Hertz = hertz;
  if (hertz != 0) OpenSpeakerOutput();
}
