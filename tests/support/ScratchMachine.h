// One emulated PC for a whole fuzzing or benchmark run, reset before each input, with a scratch
// data directory for targets that read files. Powering the machine on anew clears its whole
// megabyte, which cost the fuzz targets most of their time; a reset here copies back only
// what a run can have changed.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "pc/FileHandle.h"
#include "pc/Machine.h"
#include "hosts/headless/HeadlessHost.h"
#include "vga/Vga.h"

// The headless host's limits: the clock is virtual and every bell lets 200 ms pass, so this
// lies far beyond what a fuzzing campaign can use up while staying clear of overflow in
// nanoseconds.
constexpr int64_t FarFutureMs = INT64_MAX / NsPerMs / 2;

// Where a run can have written the machine's memory: from address 0 (interrupt vectors, BIOS
// data, the data segment) up to the higher of the data segment's and the heap's highest ends,
// and the video memory. Nothing of the program's addresses the rest.
struct RestoredRange {
  uint32_t Begin = 0, End = 0;  // linear addresses, End excluded
};

// From the graphics window at A000h to the end of the colour text pages at B800h:8000h.
constexpr RestoredRange VideoMemory = {uint32_t(GraphicsSegment) * 16, uint32_t(TextSegment) * 16 + 0x8000};

inline RestoredRange LowMemoryInUse(const HeapState& before, const HeapState& after) {
  const uint32_t endParagraph = std::max({before.NextDataParagraph, after.NextDataParagraph,
                                          before.HighestTakenEnd, after.HighestTakenEnd});
  return {0, endParagraph * 16};
}

class ScratchMachine {
 public:
  static ScratchMachine& Get() {
    static ScratchMachine machine;
    return machine;
  }

  // The machine as powered on, with the data directory too (in the tests' binary other tests
  // point it elsewhere). The first call powers it on and keeps that state; every later one
  // hands it back: the devices by copy, the memory only where a run can have written it.
  // The heap's generation goes on counting, so blocks a run left behind stay forgotten.
  void Reset() {
    AttachHost(host_.get());
    SetDataDirectory(directory_);
    MachineState& m = Machine();
    if (!start_) {
      ResetMachine();
      start_ = std::make_unique<MachineState>(m);
    } else {
      const RestoredRange low = LowMemoryInUse(start_->Heap, m.Heap);
      const uint64_t generation = m.Heap.Generation;
      static_cast<MachineDevices&>(m) = static_cast<const MachineDevices&>(*start_);
      m.Heap.Generation = generation + 1;
      for (const RestoredRange range : {low, VideoMemory}) {
        std::memcpy(&m.Memory[range.Begin], &start_->Memory[range.Begin], range.End - range.Begin);
      }
    }
    VgaInit();
  }

  const std::string& Directory() const { return directory_; }

  ScratchMachine(const ScratchMachine&) = delete;
  ScratchMachine& operator=(const ScratchMachine&) = delete;
  ~ScratchMachine() {
    std::error_code ignored;
    if (owned_) std::filesystem::remove_all(directory_, ignored);
  }

  // Writes the file only when its content differs from what was last written under its
  // name: most inputs of the whole-program target change one of its five files.
  void PutFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const auto known = written_.find(name);
    if (known != written_.end() && known->second == content) return;
    written_.erase(name);
    const std::string path = directory_ + "/" + name;
    const FileHandle file(std::fopen(path.c_str(), "wb"));
    if (file && std::fwrite(data, 1, size, file.get()) == size) written_.emplace(name, content);
  }

 private:
  ScratchMachine() {
    HeadlessOptions options;
    options.Script.EndMs = FarFutureMs;
    options.MaxTimeMs = FarFutureMs;
    host_ = std::make_unique<HeadlessHost>(std::move(options));
    // A folder in memory where there is one: a file system on disk flushes every file that
    // is written anew, thousands of times a second.
    const std::string parent = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = parent + "/zarph-scratch-XXXXXX";
    owned_ = mkdtemp(pattern.data()) != nullptr;
    directory_ = owned_ ? pattern : "/tmp";
  }

  std::unique_ptr<HeadlessHost> host_;
  std::unique_ptr<MachineState> start_;  // the machine just powered on
  std::map<std::string, std::string> written_;  // each file's content as last written
  std::string directory_;
  bool owned_ = false;  // made for this run, so removed at its end
};
