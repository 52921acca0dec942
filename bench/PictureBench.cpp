// Megabytes of PCX file a second through the program's picture loader, into the VGA window,
// and through SDL2_image's PCX loader into a surface, on the same files in the same run: the
// corpus's 320 x 200 pictures by other encoders and the sample issue's intro. Both read the
// file through the system (from the page cache once the first round has run).
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include "bench/Bench.h"
#include "pc/Platform.h"
#include "support/ScratchMachine.h"
#include "vga/PictureLoader.h"
#include "vga/Vga.h"

namespace {

// The header fields that make a picture the loader's kind: 8 bits in one plane, 320 x 200.
constexpr size_t PcxBitsOffset = 3, PcxWindowOffset = 4, PcxPlanesOffset = 65;
constexpr int PictureWidth = 320, PictureHeight = 200;

uint16_t Word(const std::vector<uint8_t>& bytes, size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }

bool LoaderKind(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < PcxHeaderSize) return false;
  const int width = Word(bytes, PcxWindowOffset + 4) - Word(bytes, PcxWindowOffset) + 1;
  const int height = Word(bytes, PcxWindowOffset + 6) - Word(bytes, PcxWindowOffset + 2) + 1;
  return bytes[PcxBitsOffset] == 8 && bytes[PcxPlanesOffset] == 1 && width == PictureWidth &&
         height == PictureHeight;
}

void Ours(benchmark::State& state, const std::string& path, int64_t size) {
  ScratchMachine::Get().Reset();
  SetDataDirectory(DirName(path));
  EnterGraphicsMode(1);
  for (auto _ : state) {
    if (LoadPicture(BaseName(path)) != PictureLoaded) {
      state.SkipWithError("the loader refused the picture");
      break;
    }
    benchmark::DoNotOptimize(Mem(GraphicsSegment, 0));
  }
  LeaveGraphicsMode();
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void Peer(benchmark::State& state, const std::string& path, int64_t size) {
  for (auto _ : state) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    SDL_Surface* surface = file != nullptr ? IMG_LoadPCX_RW(file) : nullptr;
    if (file != nullptr) SDL_RWclose(file);
    if (surface == nullptr) {
      state.SkipWithError("SDL2_image refused the picture");
      break;
    }
    benchmark::DoNotOptimize(surface->pixels);
    SDL_FreeSurface(surface);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void RegisterPicture(const std::string& path, const std::string& label) {
  const std::vector<uint8_t> bytes = ReadWhole(path);
  if (!LoaderKind(bytes)) return;
  const int64_t size = int64_t(bytes.size());
  benchmark::RegisterBenchmark(("pcx/ours/" + label).c_str(),
                               [path, size](benchmark::State& state) { Ours(state, path, size); });
  benchmark::RegisterBenchmark(("pcx/SDL2_image/" + label).c_str(),
                               [path, size](benchmark::State& state) { Peer(state, path, size); });
}

}  // namespace

void RegisterPictureBenchmarks() {
  for (const std::string& path : FilesIn(ZARPH_CORPUS "/pcx", {".pcx"})) RegisterPicture(path, BaseName(path));
  RegisterPicture(ZARPH_SAMPLE_ISSUE "/ZARPH.001", "ZARPH.001");
}
