// Real-mode memory: a megabyte addressed as segment:offset, the program's data segment and
// its heap in conventional memory.
//
// Layout: 0000h-03FFh interrupt vectors, 0400h-04FFh BIOS data area, the program's data
// segment from 08000h, its heap from 10000h up to the end of conventional memory at A0000h,
// graphics memory at A0000h and text memory at B8000h. Heap blocks start on a paragraph
// (16-byte) boundary so that each is addressed with offset 0 and a 64,000-byte block fits in
// its segment.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pc/Machine.h"
#include "pc/Trace.h"

namespace {

constexpr uint32_t ParagraphBytes = 16;
constexpr uint32_t DataSegmentStart = 0x0800;  // paragraphs
constexpr uint32_t HeapStart = 0x1000;         // paragraphs
constexpr uint32_t HeapEnd = 0xA000;           // the end of conventional memory, 640 KiB

HeapState& Heap() { return Machine().Heap; }

uint32_t Linear(uint16_t segment, uint16_t offset) { return uint32_t(segment) * 16 + offset; }

uint32_t FreeParagraphs() {
  uint32_t total = 0;
  for (const FreeRun& run : Heap().FreeRuns) total += run.End - run.Start;
  return total;
}

uint32_t TakeParagraphs(uint32_t size) {
  const uint32_t wanted = (size + ParagraphBytes - 1) / ParagraphBytes;
  std::vector<FreeRun>& freeRuns = Heap().FreeRuns;
  for (auto run = freeRuns.begin(); run != freeRuns.end(); ++run) {
    if (run->End - run->Start < wanted) continue;
    const uint32_t start = run->Start;
    run->Start += wanted;
    Heap().HighestTakenEnd = std::max(Heap().HighestTakenEnd, run->Start);
    if (run->Start == run->End) freeRuns.erase(run);
    return start;
  }
  RunError(RuntimeOutOfMemory, "alloc " + std::to_string(size),
           "out of memory: a block of " + std::to_string(size) + " bytes was asked for, " +
               std::to_string(FreeParagraphs() * ParagraphBytes) + " bytes of heap are free");
}

void GiveParagraphs(uint32_t start, uint32_t size) {
  const uint32_t count = (size + ParagraphBytes - 1) / ParagraphBytes;
  std::vector<FreeRun>& freeRuns = Heap().FreeRuns;
  auto at = std::lower_bound(freeRuns.begin(), freeRuns.end(), start,
                             [](const FreeRun& run, uint32_t s) { return run.Start < s; });
  at = freeRuns.insert(at, {start, start + count});
  if (at + 1 != freeRuns.end() && at->End == (at + 1)->Start) {
    at->End = (at + 1)->End;
    freeRuns.erase(at + 1);
  }
  if (at != freeRuns.begin() && (at - 1)->End == at->Start) {
    (at - 1)->End = at->End;
    freeRuns.erase(at);
  }
}

}  // namespace

uint8_t& Mem(uint16_t segment, uint16_t offset) { return Machine().Memory.data()[Linear(segment, offset)]; }

uint8_t* MemBlock(uint16_t segment, uint16_t offset, size_t length) {
  if (size_t(offset) + length > 0x10000) MachineFault("memory block crosses its segment");
  return Machine().Memory.data() + Linear(segment, offset);
}

FarPointer ProgramData(const uint8_t* bytes, size_t length) {
  HeapState& heap = Heap();
  for (const PlacedData& placed : heap.Placed) {
    if (placed.Source == bytes) return placed.Address;
  }
  const uint32_t paragraphs = uint32_t((length + ParagraphBytes - 1) / ParagraphBytes);
  if (heap.NextDataParagraph + paragraphs > HeapStart) MachineFault("program data segment full");
  const FarPointer address{uint16_t(heap.NextDataParagraph), 0};
  std::memcpy(MemBlock(address, length), bytes, length);
  heap.NextDataParagraph += paragraphs;
  heap.Placed.push_back({bytes, address});
  return address;
}

void StartHeap(uint32_t heapBytes, uint64_t generation) {
  HeapState& heap = Heap();
  heap = HeapState{};
  heap.Generation = generation;
  const uint32_t limitEnd = std::min(HeapEnd, HeapStart + heapBytes / ParagraphBytes);
  if (limitEnd > HeapStart) heap.FreeRuns.push_back({HeapStart, limitEnd});
  heap.NextDataParagraph = DataSegmentStart;
}

void RetireHeap() { ++Heap().Generation; }

uint32_t HeapFreeBytes() { return FreeParagraphs() * ParagraphBytes; }

HeapBlock::HeapBlock(uint32_t size) {
  if (size == 0) return;
  TraceEvent("alloc %u", size);
  address_ = {uint16_t(TakeParagraphs(size)), 0};
  size_ = size;
  heapGeneration_ = Heap().Generation;
}

HeapBlock::~HeapBlock() { Release(); }

HeapBlock::HeapBlock(HeapBlock&& other) noexcept
    : address_(other.address_), size_(other.size_), heapGeneration_(other.heapGeneration_) {
  other.size_ = 0;
}

HeapBlock& HeapBlock::operator=(HeapBlock&& other) noexcept {
  if (this != &other) {
    Release();
    address_ = other.address_;
    size_ = other.size_;
    heapGeneration_ = other.heapGeneration_;
    other.size_ = 0;
  }
  return *this;
}

uint8_t* HeapBlock::Data() const {
  return size_ ? &Machine().Memory[Linear(address_.Segment, address_.Offset)] : nullptr;
}

void HeapBlock::Release() {
  if (size_ == 0) return;
  if (heapGeneration_ != Heap().Generation) {
    size_ = 0;  // a block still held when its run ended: that heap is gone
    return;
  }
  TraceEvent("free %u", size_);
  GiveParagraphs(address_.Segment, size_);
  size_ = 0;
}
