// One emulated PC for a whole fuzzing or benchmark run, reset before each input, with a data
// folder in memory for targets that read files. Powering the machine on anew clears its whole
// megabyte, which cost the fuzz targets most of their time; a reset here copies back only
// what a run can have changed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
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
// segment's start; `kept` the heap of the state a reset goes back to, `after` the heap as the
// run left it.
inline RestoredRange ProgramMemoryInUse(const HeapState& powerOn, const HeapState& kept, const HeapState& after) {
  const uint32_t endParagraph = std::max({kept.NextDataParagraph, after.NextDataParagraph,
                                          kept.HighestTakenEnd, after.HighestTakenEnd});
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
  void Reset() { ResetTo(nullptr); }

  // The machine as powered on and then readied by `prepare` (a video mode entered, say), for
  // a target whose every input starts from there: the readying runs once, not once an input.
  // The first call, and the first after a reset to another state, powers the machine on,
  // runs `prepare` and keeps what it left; the others hand that back as Reset does. What
  // `prepare` sets outside the machine, in a room's own variables, stays as it left it as
  // long as the inputs leave it alone; the vga's work palette is cleared at every reset.
  void ResetPrepared(void (*prepare)()) { ResetTo(prepare); }

  // The data folder, and the name it goes by in reports.
  const MemoryFolder& Files() const { return files_; }
  const std::string& Directory() const { return directory_; }

  ScratchMachine(const ScratchMachine&) = delete;
  ScratchMachine& operator=(const ScratchMachine&) = delete;

  // The bytes of the file `name` of the data folder, made if it was not there, for the caller
  // to write in place: the buffer it had is reused, so that the allocator hands out no new
  // pages each time. Counts as a write of the file.
  std::string& FileToWrite(const std::string& name) {
    ++writes_[name];
    return files_[name];
  }
  // The file `name` of the data folder, with these bytes from now on.
  void PutFile(const std::string& name, const uint8_t* data, size_t size) {
    FileToWrite(name).assign(reinterpret_cast<const char*>(data), size);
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
  }

  void ResetTo(void (*prepare)()) {
    AttachHost(host_.get());
    SetDataDirectory(directory_);
    SetMemoryFolder(&files_);
    MachineState& m = Machine();
    if (!powerOn_) {
      ResetMachine();
      powerOn_ = std::make_unique<MachineState>(m);
    } else if (prepare != nullptr && prepare == preparedBy_) {
      Restore(*prepared_);
      VgaInit();
      return;
    } else {
      Restore(*powerOn_);
      ResetProgramState();  // the program's rooms as a power-on leaves them
    }
    VgaInit();
    preparedBy_ = prepare;
    if (prepare == nullptr) return;
    prepare();
    if (!prepared_) prepared_ = std::make_unique<MachineState>();
    *prepared_ = m;
  }

  // The machine back in `kept`, a state this machine was in.
  void Restore(const MachineState& kept) {
    MachineState& m = Machine();
    const RestoredRange program = ProgramMemoryInUse(powerOn_->Heap, kept.Heap, m.Heap);
    const uint64_t generation = m.Heap.Generation;
    static_cast<MachineDevices&>(m) = static_cast<const MachineDevices&>(kept);
    m.Heap.Generation = generation + 1;
    for (const RestoredRange range : {BiosMemory, program, GraphicsWindow, ColourTextPages}) {
      std::memcpy(&m.Memory[range.Begin], &kept.Memory[range.Begin], range.End - range.Begin);
    }
  }

  std::unique_ptr<HeadlessHost> host_;
  std::unique_ptr<MachineState> powerOn_;   // the machine just powered on
  std::unique_ptr<MachineState> prepared_;  // and then readied by `preparedBy_`
  void (*preparedBy_)() = nullptr;          // what readied the state the last reset gave
  MemoryFolder files_;
  std::map<std::string, uint64_t> writes_;
  std::string directory_ = "(the fuzz target's files in memory)";
};
