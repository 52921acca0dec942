// Bytes a second through the ANSI interpreter into the console: the sample issue's screens as
// their generator wrote them, and the real art of the corpus. The bytes go in as the ANSI
// screen show gives them, in lines of at most 255 characters, without its pause per line.
// Beside it, on the same bytes, libvterm's terminal emulator drawing into its own 80 x 25
// screen with 8-bit characters: another interpreter of the same escape sequences.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "ansi/Ansi.h"
#include "bench/Bench.h"
#include "pc/Platform.h"
#include "support/ScratchMachine.h"

namespace {

constexpr size_t LineCapacity = 255;  // a record line's length byte

void InterpretFile(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  ScratchMachine::Get().Reset();
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (auto _ : state) {
    ConsoleInit();
    ClearWindow();
    AnsiInit();
    for (size_t at = 0; at < text.size(); at += LineCapacity) AnsiWrite(text.substr(at, LineCapacity));
    benchmark::DoNotOptimize(Mem(TextSegment, 0));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

struct VTermDeleter {
  void operator()(VTerm* terminal) const { vterm_free(terminal); }
};

void PeerInterpretFile(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  std::unique_ptr<VTerm, VTermDeleter> terminal(vterm_new(TextRows, TextColumns));
  vterm_set_utf8(terminal.get(), 0);
  VTermScreen* screen = vterm_obtain_screen(terminal.get());
  const char* text = reinterpret_cast<const char*>(bytes.data());
  for (auto _ : state) {
    vterm_screen_reset(screen, 1);
    for (size_t at = 0; at < bytes.size(); at += LineCapacity) {
      vterm_input_write(terminal.get(), text + at, std::min(LineCapacity, bytes.size() - at));
    }
    benchmark::DoNotOptimize(screen);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void RegisterFiles(const std::string& group, const std::vector<std::string>& files) {
  for (const std::string& path : files) {
    const std::string file = group + "/" + BaseName(path);
    benchmark::RegisterBenchmark(("ansi/ours/" + file).c_str(),
                                 [bytes = ReadWhole(path)](benchmark::State& state) { InterpretFile(state, bytes); });
    benchmark::RegisterBenchmark(("ansi/libvterm/" + file).c_str(), [bytes = ReadWhole(path)](benchmark::State& state) {
      PeerInterpretFile(state, bytes);
    });
  }
}

}  // namespace

void RegisterAnsiBenchmarks() {
  RegisterFiles("sample", FilesIn(ZARPH_GENERATED_SOURCES "/ansi", {".ans"}));
  RegisterFiles("corpus", FilesIn(ZARPH_CORPUS "/ansi", {".ans"}));
}
