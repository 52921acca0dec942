#include "music/web/PageAudio.h"

// What the page provides (zarph.js).
__attribute__((import_module("host"), import_name("audio_available"))) int PageAudioAvailable();
__attribute__((import_module("host"), import_name("music_start"))) void PageMusicStart();
__attribute__((import_module("host"), import_name("music_stop"))) void PageMusicStop();

namespace {

// The page's stems play from their start when opened and stop when closed; the mixing source
// and the speaker overlay are not pulled, since the page mixes and the speaker has an
// oscillator of its own there.
class PageOutput final : public AudioOutput {
 public:
  ~PageOutput() override { Close(); }
  bool Open(const char* /*outputName*/, int /*sourceRate*/, AudioSource /*source*/, AudioOverlay /*overlay*/) override {
    Close();
    PageMusicStart();
    open_ = true;
    return true;
  }
  void Close() override {
    if (!open_) return;
    PageMusicStop();
    open_ = false;
  }
  bool IsOpen() const override { return open_; }

 private:
  bool open_ = false;
};

class PageAudioSystem final : public AudioSystem {
 public:
  OpeningOutputs OutputsThatOpen() override { return {PageAudioAvailable() != 0, {}}; }
  std::unique_ptr<AudioOutput> NewOutput() override { return std::make_unique<PageOutput>(); }
};

}  // namespace

AudioSystem& PageAudio() {
  static PageAudioSystem system;
  return system;
}
