// The module player of the web page. Whether the module loads was decided when the issue was
// published, by the same library the native player uses, and the page knows the answer; the
// sound comes from the page's stems, so rendering here gives silence.
#include <algorithm>

#include "music/ModulePlayer.h"

// Asks the page whether the module of `bytes` bytes is the one its stems were made from and
// loaded then: ModulePlayer::Loaded or NotLoadable.
__attribute__((import_module("host"), import_name("music_load"))) int PageMusicLoad(uint32_t bytes);
__attribute__((import_module("host"), import_name("music_volumes")))
void PageMusicVolumes(uint32_t channel1, uint32_t channel2, uint32_t channel3, uint32_t channel4);

struct ModulePlayer::Module {};

ModulePlayer::ModulePlayer() = default;
ModulePlayer::~ModulePlayer() = default;
ModulePlayer::ModulePlayer(ModulePlayer&& other) noexcept = default;
ModulePlayer& ModulePlayer::operator=(ModulePlayer&& other) noexcept = default;

int ModulePlayer::Load(std::span<const uint8_t> bytes) {
  Unload();
  if (bytes.empty()) return NotLoadable;
  const int status = PageMusicLoad(static_cast<uint32_t>(bytes.size()));
  if (status != Loaded) return status == OutOfMemory ? OutOfMemory : NotLoadable;
  module_ = std::make_unique<Module>();
  ApplyVolumes();
  return Loaded;
}

void ModulePlayer::Unload() { module_.reset(); }

size_t ModulePlayer::Render(int16_t* interleavedStereo, size_t frames, int /*sampleRate*/) {
  if (interleavedStereo != nullptr) std::fill(interleavedStereo, interleavedStereo + 2 * frames, int16_t{0});
  return 0;
}

// The page has the four channels the program sets; any later one plays at full volume there.
void ModulePlayer::ApplyVolumes() {
  if (!module_) return;
  auto level = [this](size_t channel) -> uint32_t { return channel < volumes_.size() ? volumes_[channel] : FullVolume; };
  PageMusicVolumes(level(0), level(1), level(2), level(3));
}
