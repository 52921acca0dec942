#include "music/ModulePlayer.h"

#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

#include <algorithm>
#include <new>

namespace {

// libopenmpt's repeat counts: endless looping, and one pass with no repeat.
constexpr int32_t RepeatForever = -1;
constexpr int32_t PlayOnce = 0;
// What the library does at the end of a pass it does not repeat: by default it fades out for
// 100 ms past the end; "stop" ends exactly there.
constexpr const char* AtEndControl = "play.at_end";
constexpr const char* StopAtEnd = "stop";
constexpr const char* FadeAtEnd = "fadeout";
// The library's dither of its 16-bit output: none (the mix rounded), or its default noise.
constexpr const char* DitherControl = "dither";
constexpr int64_t NoDither = 0;
constexpr int64_t DefaultDither = 1;

// Sound belongs to the program's console, not to the host's standard error: the library's
// messages (warnings about odd modules, error reports) are dropped.
void DiscardLog(const char* /*message*/, void* /*user*/) {}

// Errors are kept on the module for its error query, never logged.
int StoreError(int /*error*/, void* /*user*/) { return OPENMPT_ERROR_FUNC_RESULT_STORE; }

struct ModuleExtDeleter {
  void operator()(openmpt_module_ext* module) const { openmpt_module_ext_destroy(module); }
};

}  // namespace

struct ModulePlayer::Module {
  std::unique_ptr<openmpt_module_ext, ModuleExtDeleter> Extended;
  openmpt_module* Plain = nullptr;  // owned by Extended
  openmpt_module_ext_interface_interactive Interactive{};
  bool HasInteractive = false;
};

ModulePlayer::ModulePlayer() = default;
ModulePlayer::~ModulePlayer() = default;
ModulePlayer::ModulePlayer(ModulePlayer&& other) noexcept = default;
ModulePlayer& ModulePlayer::operator=(ModulePlayer&& other) noexcept = default;

int ModulePlayer::Load(std::span<const uint8_t> bytes) {
  Unload();
  if (bytes.empty()) return NotLoadable;
  try {
    auto module = std::make_unique<Module>();
    int error = OPENMPT_ERROR_OK;
    module->Extended.reset(openmpt_module_ext_create_from_memory(
        bytes.data(), bytes.size(), DiscardLog, nullptr, StoreError, nullptr, &error, nullptr,
        nullptr));
    if (!module->Extended) {
      return error == OPENMPT_ERROR_OUT_OF_MEMORY ? OutOfMemory : NotLoadable;
    }
    module->Plain = openmpt_module_ext_get_module(module->Extended.get());
    if (module->Plain == nullptr) return NotLoadable;
    module->HasInteractive =
        openmpt_module_ext_get_interface(module->Extended.get(),
                                         LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE,
                                         &module->Interactive, sizeof module->Interactive) != 0 &&
        module->Interactive.set_channel_volume != nullptr;
    module_ = std::move(module);
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  ApplyLooping();
  ApplyDither();
  ApplyVolumes();
  return Loaded;
}

void ModulePlayer::Unload() { module_.reset(); }

size_t ModulePlayer::Render(int16_t* interleavedStereo, size_t frames, int sampleRate) {
  if (interleavedStereo == nullptr) return 0;
  size_t rendered = 0;
  if (module_) {
    const int rate = std::clamp(sampleRate, LowestRate, HighestRate);
    // The library renders in its own slices and may return fewer frames than asked.
    while (rendered < frames) {
      const size_t got = openmpt_module_read_interleaved_stereo(
          module_->Plain, rate, frames - rendered, interleavedStereo + 2 * rendered);
      if (got == 0) break;
      rendered += got;
    }
  }
  std::fill(interleavedStereo + 2 * rendered, interleavedStereo + 2 * frames, int16_t{0});
  return rendered;
}

void ModulePlayer::ApplyVolumes() {
  if (!module_ || !module_->HasInteractive) return;
  const int32_t channels = openmpt_module_get_num_channels(module_->Plain);
  for (int32_t channel = 0; channel < channels; ++channel) {
    const size_t index = static_cast<size_t>(channel);
    const uint8_t level = index < volumes_.size() ? volumes_[index] : FullVolume;
    module_->Interactive.set_channel_volume(module_->Extended.get(), channel, level / double{FullVolume});
  }
}

void ModulePlayer::SetLooping(bool looping) {
  looping_ = looping;
  ApplyLooping();
}

void ModulePlayer::ApplyLooping() {
  if (!module_) return;
  openmpt_module_set_repeat_count(module_->Plain, looping_ ? RepeatForever : PlayOnce);
  openmpt_module_ctl_set_text(module_->Plain, AtEndControl, looping_ ? FadeAtEnd : StopAtEnd);
}

void ModulePlayer::SetDithered(bool dithered) {
  dithered_ = dithered;
  ApplyDither();
}

void ModulePlayer::ApplyDither() {
  if (!module_) return;
  openmpt_module_ctl_set_integer(module_->Plain, DitherControl, dithered_ ? DefaultDither : NoDither);
}

double ModulePlayer::DurationSeconds() const {
  return module_ ? openmpt_module_get_duration_seconds(module_->Plain) : 0.0;
}

int ModulePlayer::ChannelCount() const { return module_ ? openmpt_module_get_num_channels(module_->Plain) : 0; }

ModulePlayer::SongPosition ModulePlayer::Position() const {
  if (!module_) return {};
  return {openmpt_module_get_current_order(module_->Plain), openmpt_module_get_current_row(module_->Plain)};
}
