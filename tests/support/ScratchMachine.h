// One emulated PC for a whole fuzzing or benchmark run, reset before each input, with a scratch
// data directory for targets that read files. Powering the machine on anew clears its whole
// megabyte, which cost the fuzz targets most of their time; a reset here copies back only
// what a run can have changed.
#pragma once

#include <fcntl.h>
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
#include <utility>
#include <vector>

#include "pc/Machine.h"
#include "hosts/headless/HeadlessHost.h"
#include "vga/Vga.h"

// The headless host's limits: the clock is virtual and every bell lets 200 ms pass, so this
// lies far beyond what a fuzzing campaign can use up while staying clear of overflow in
// nanoseconds.
constexpr int64_t FarFutureMs = INT64_MAX / NsPerMs / 2;

// Where a run can have written the machine's memory: the interrupt vectors and the BIOS data,
// the program's data segment and heap from their start up to the higher of their highest
// ends, the graphics window and the colour text pages. Nothing of the program's addresses the
// rest: the memory between the BIOS data and the data segment, the monochrome text pages at
// B000h, what lies above.
struct RestoredRange {
  uint32_t Begin = 0, End = 0;  // linear addresses, End excluded
};

constexpr uint32_t BiosDataBytes = 0x100;
constexpr RestoredRange BiosMemory = {0, uint32_t(BiosDataSegment) * 16 + BiosDataBytes};
constexpr RestoredRange GraphicsWindow = {uint32_t(GraphicsSegment) * 16, uint32_t(GraphicsSegment) * 16 + 0x10000};
constexpr RestoredRange ColourTextPages = {uint32_t(TextSegment) * 16, uint32_t(TextSegment) * 16 + 0x8000};

// `powerOn` is the heap as the power-on left it, whose next data paragraph is the data
// segment's start.
inline RestoredRange ProgramMemoryInUse(const HeapState& powerOn, const HeapState& after) {
  const uint32_t endParagraph = std::max({powerOn.NextDataParagraph, after.NextDataParagraph,
                                          powerOn.HighestTakenEnd, after.HighestTakenEnd});
  return {powerOn.NextDataParagraph * 16, endParagraph * 16};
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
      const RestoredRange program = ProgramMemoryInUse(start_->Heap, m.Heap);
      const uint64_t generation = m.Heap.Generation;
      static_cast<MachineDevices&>(m) = static_cast<const MachineDevices&>(*start_);
      m.Heap.Generation = generation + 1;
      for (const RestoredRange range : {BiosMemory, program, GraphicsWindow, ColourTextPages}) {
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
  // name: most inputs of the whole-program target change one of its five files. The file is
  // written over in place and cut to its length, and the copy kept of it reuses its buffer,
  // so that neither the memory file system nor the allocator hands out new pages each time.
  // False when the file could not be written.
  bool PutFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    auto known = written_.find(name);
    if (known != written_.end() && known->second == content) return true;
    ++writes_[name];
    const bool written = WriteInPlace(name, data, size, known != written_.end() ? known->second.size() : SIZE_MAX);
    if (!written) {
      if (known != written_.end()) written_.erase(known);
      return false;
    }
    if (known == written_.end()) known = written_.emplace(name, std::string()).first;
    known->second.assign(content);
    return true;
  }

  // How many times the file was written: a caller that keeps what it last wrote can tell
  // from it that no one else wrote the file since.
  uint64_t Writes(const std::string& name) const {
    const auto count = writes_.find(name);
    return count == writes_.end() ? 0 : count->second;
  }

  // Gives back what a run left allocated in the machine (the heap's lists, the report of a
  // runtime error), which the next power-on would free: then every input frees what it
  // allocated, and libFuzzer, which runs an input a second time to look for a leak whenever
  // it did not, has no cause to. The heap's highest ends, which Reset reads, stay.
  static void ReleaseRunAllocations() {
    MachineState& m = Machine();
    std::vector<FreeRun>().swap(m.Heap.FreeRuns);
    std::vector<PlacedData>().swap(m.Heap.Placed);
    RunErrorReport none;
    std::swap(m.LastError, none);  // an assignment would keep the strings' buffers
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

  // A file of the scratch folder, kept open for the whole run, so that writing it anew is
  // one write (and a cut, when it got shorter) instead of an open, a write and a close.
  struct OpenFile {
    int Descriptor = -1;
    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
      if (Descriptor >= 0) close(Descriptor);  // a scratch file: nothing is lost if this fails
    }
  };

  // `size` bytes over the file's start, and the file cut there unless it was no longer
  // (`before` is its length as last written; SIZE_MAX when not known).
  bool WriteInPlace(const std::string& name, const uint8_t* data, size_t size, size_t before) {
    OpenFile& file = files_[name];
    if (file.Descriptor < 0) {
      file.Descriptor = open((directory_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (file.Descriptor < 0) return false;
    }
    size_t done = 0;
    while (done < size) {
      const ssize_t wrote = pwrite(file.Descriptor, data + done, size - done, off_t(done));
      if (wrote <= 0) return false;
      done += size_t(wrote);
    }
    return size >= before || ftruncate(file.Descriptor, off_t(size)) == 0;
  }

  std::unique_ptr<HeadlessHost> host_;
  std::unique_ptr<MachineState> start_;  // the machine just powered on
  std::map<std::string, std::string> written_;  // each file's content as last written
  std::map<std::string, uint64_t> writes_;
  std::map<std::string, OpenFile> files_;
  std::string directory_;
  bool owned_ = false;  // made for this run, so removed at its end
};
