// One tracker module, loaded from memory and rendered as 16-bit interleaved stereo. Not
// thread-safe by itself: whoever shares a player between threads guards it with one lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// A 4-channel module holds at most 31 samples of 128 KiB and 128 patterns of 1 KiB, about
// 4 MiB. A file over this limit is far beyond any and is refused before anything is read.
inline constexpr int64_t MaxModuleBytes = int64_t{64} * 1024 * 1024;

class ModulePlayer {
 public:
  // Statuses of Load, the same numbers MusicStart reports.
  static constexpr int Loaded = 0;
  static constexpr int NotLoadable = 1;
  static constexpr int OutOfMemory = 4;

  // The mixing rates the library renders; Render keeps a requested rate inside them.
  static constexpr int LowestRate = 8000;
  static constexpr int HighestRate = 192000;

  // The program's volume scale: 255 plays a channel as the module wrote it, 0 mutes it.
  static constexpr uint8_t FullVolume = 255;
  // The program sets the volumes of the four channels a 4-channel module has.
  static constexpr int VolumeChannels = 4;

  // Where the song is: an entry of its order list and a row of the pattern there.
  struct SongPosition {
    int32_t Order = 0;
    int32_t Row = 0;
    friend bool operator==(const SongPosition&, const SongPosition&) = default;
  };

  ModulePlayer();
  ~ModulePlayer();
  ModulePlayer(ModulePlayer&& other) noexcept;
  ModulePlayer& operator=(ModulePlayer&& other) noexcept;
  ModulePlayer(const ModulePlayer&) = delete;
  ModulePlayer& operator=(const ModulePlayer&) = delete;

  // Replaces whatever was loaded. The bytes may be discarded afterwards. The module loops for
  // ever (unless SetLooping said otherwise) and starts with the channel volumes last set.
  int Load(std::span<const uint8_t> bytes);
  void Unload();
  bool IsLoaded() const { return module_ != nullptr; }

  // Fills `frames` frames (two samples each); returns how many came from the module, the rest
  // being silence. Nothing loaded gives silence throughout.
  size_t Render(int16_t* interleavedStereo, size_t frames, int sampleRate);

  // Volumes of module channels 1..4, 0..255 each; kept for a module loaded later.
  void SetChannelVolumes(uint8_t channel1, uint8_t channel2, uint8_t channel3, uint8_t channel4) {
    const uint8_t volumes[VolumeChannels] = {channel1, channel2, channel3, channel4};
    SetChannelVolumes(volumes);
  }
  // The same for channels 1..volumes.size(); the channels after them play at full volume.
  void SetChannelVolumes(std::span<const uint8_t> volumes) {
    // Assigned in place: after the first call the program's fades allocate nothing while the
    // output's thread waits for the lock.
    volumes_.assign(volumes.begin(), volumes.end());
    ApplyVolumes();
  }

  // After the last order the song starts again where the module says (the program's way), or,
  // not looping, ends there: Render then gives silence, and returns fewer frames than asked
  // at the frame where the pass ended. Kept for a module loaded later.
  void SetLooping(bool looping);

  // The library dithers its 16-bit output with noise of its own, a new pattern every run; a
  // player that is not dithered rounds instead, so that the same module always gives the
  // same samples (what the tools write from it is then the same every run). Kept for a
  // module loaded later.
  void SetDithered(bool dithered);

  // The module's length for one pass through its orders, 0 when nothing is loaded.
  double DurationSeconds() const;
  // The channels the module mixes, 0 when nothing is loaded.
  int ChannelCount() const;
  // The position of the last frame rendered: the row it belongs to.
  SongPosition Position() const;

 private:
  struct Module;
  void ApplyVolumes();
  void ApplyLooping();
  void ApplyDither();

  std::unique_ptr<Module> module_;
  std::vector<uint8_t> volumes_;  // of channels 1..size(); any channel after them at full volume
  bool looping_ = true;
  bool dithered_ = true;
};
