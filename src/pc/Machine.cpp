// The machine state of the run, its power-on, the BIOS keyboard buffer, the display's frame
// timing and the DAC tables the BIOS loads.
#include "pc/Machine.h"

#include <memory>
#include <vector>

#include "pc/Trace.h"

namespace {

// The machine and what it is connected to. It is made before anything else runs and never
// destroyed: the program's module variables hold heap blocks that are given back when they
// are destroyed at exit, in an order no file can choose.
struct PersonalComputer {
  MachineState State;
  MachineConnections Connections;
};
alignas(PersonalComputer) unsigned char PcStorage[sizeof(PersonalComputer)];
PersonalComputer* const Pc = std::construct_at(reinterpret_cast<PersonalComputer*>(PcStorage));

// Equipment word as int 11h reports it: a floppy drive and a maths coprocessor, and in bits
// 4-5 the value 10b, an 80 x 25 colour adapter.
constexpr uint16_t ColourEquipmentWord = 0x0023;

// A six-bit DAC level from one of the EGA's two-bit colour components: a primary bit worth
// 42 (2/3 of 63) and a secondary bit worth 21.
uint8_t EgaLevel(int primary, int secondary) { return uint8_t(42 * primary + 21 * secondary); }

// The program's procedures that set its rooms' state to their start values, in the order the
// rooms gave them. Made on first use: the rooms give theirs while the program loads.
std::vector<void (*)()>& StateResets() {
  static std::vector<void (*)()> resets;
  return resets;
}

}  // namespace

MachineState& MachineOfTheRun = Pc->State;
MachineConnections& ConnectionsOfTheRun = Pc->Connections;
uint8_t& TextAttribute = Pc->State.TextAttribute;

void AttachHost(Host* host) { Connections().AttachedHost = host; }

Host& CurrentHost() {
  Host* host = Connections().AttachedHost;
  if (host == nullptr) MachineFault("no host attached to the machine");
  return *host;
}

Host* AttachedHostOrNone() { return Connections().AttachedHost; }

int64_t NowNs() {
  Host* host = Connections().AttachedHost;
  return host ? host->NowNs() : 0;
}

uint64_t WaitCount() { return Machine().Polls.Waits; }

void HostWaitUntil(int64_t deadlineNs, bool wakeOnKey) {
  // A wait of no length lets no time pass, so it does not count as one.
  if (deadlineNs > NowNs()) ++Machine().Polls.Waits;
  FlushDacTrace();
  CurrentHost().WaitUntil(deadlineNs, wakeOnKey);
}

void HostIdlePoll() {
  ++Machine().Polls.Waits;
  FlushDacTrace();
  CurrentHost().IdlePoll();
}

void CheckForQuit() {
  if (Host* host = AttachedHostOrNone()) host->Poll();
}

void ResetMachine(uint32_t heapBytes) {
  // Built anew where it is: everything zero or at its default, and no megabyte to allocate.
  const uint64_t heapGeneration = Pc->State.Heap.Generation;
  std::destroy_at(&Pc->State);
  std::construct_at(&Pc->State);
  StartHeap(heapBytes, heapGeneration + 1);
  Pc->State.EquipmentWord = ColourEquipmentWord;
  SetTextMode(TextMode80x25);
  ConsoleInit();
  ResetProgramState();
}

bool AtPowerOn(void (*resetState)()) {
  StateResets().push_back(resetState);
  return true;
}

void ResetProgramState() {
  for (void (*reset)() : StateResets()) reset();
}

bool PushKey(uint8_t character, uint8_t scanCode) {
  MachineState& m = Machine();
  TraceEvent("key %02x %02x", character, scanCode);
  if (m.KeyCount == KeyBufferSize) return false;
  m.Keys[(m.KeyHead + m.KeyCount) % KeyBufferSize] = uint16_t(scanCode << 8 | character);
  ++m.KeyCount;
  return true;
}

bool RetraceAt(int64_t ns) { return ns % FrameNs >= FrameNs - RetraceNs; }

int64_t NextRetraceChange(int64_t ns) {
  const int64_t frameStart = ns - ns % FrameNs;
  const int64_t retraceStart = frameStart + FrameNs - RetraceNs;
  return ns < retraceStart ? retraceStart : frameStart + FrameNs;
}

std::array<DacEntry, DacEntries> TextModeDac() {
  // Entries 0-63 hold the 64 EGA colours: bits 0-2 are the primary blue, green and red, bits
  // 3-5 the secondary ones. The rest of the DAC is left black.
  std::array<DacEntry, DacEntries> dac{};
  for (int i = 0; i < TextDacEntries; ++i) {
    dac[i].Red = EgaLevel(i >> 2 & 1, i >> 5 & 1);
    dac[i].Green = EgaLevel(i >> 1 & 1, i >> 4 & 1);
    dac[i].Blue = EgaLevel(i & 1, i >> 3 & 1);
  }
  return dac;
}

std::array<DacEntry, DacEntries> GraphicsModeDac() {
  // The 256-colour BIOS table: the 16 text colours, a 16-step grey ramp, then 9 rings of 24
  // hues (3 brightnesses x 3 saturations), and 8 black entries.
  std::array<DacEntry, DacEntries> dac{};
  const auto text = TextModeDac();
  for (int c = 0; c < 16; ++c) dac[c] = text[TextColourDacEntry[c]];
  constexpr uint8_t Greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) dac[16 + i] = {Greys[i], Greys[i], Greys[i]};
  // Each ring runs from a low level to a high one through three steps between.
  constexpr uint8_t Rings[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // The hue wheel in steps of the ring's levels: index 0 is the low level, 4 the high one.
  constexpr uint8_t Wheel[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  for (int ring = 0; ring < 9; ++ring) {
    for (int hue = 0; hue < 24; ++hue) {
      dac[32 + ring * 24 + hue] = {Rings[ring][Wheel[hue][0]], Rings[ring][Wheel[hue][1]],
                                   Rings[ring][Wheel[hue][2]]};
    }
  }
  return dac;
}
