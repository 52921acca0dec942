// The emulated PC as the hosts see it: its state for the run, the host interface through
// which every wait of the program passes, and what a host reads to show the machine.
//
// Timing facts: the VGA's 400-line modes run at 25.175 MHz / (800 × 449) = 70.086 frames a
// second, and mode 13h is the same timing double-scanned, so one frame lasts 14,268,183 ns
// in every mode. Bit 3 of 3DAh is set during the vertical retrace at the end of each frame;
// the sync pulse lasts two scan lines of 31.778 µs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pc/Platform.h"
#include "pc/Trace.h"

constexpr int64_t NsPerMs = 1'000'000;
constexpr int64_t FrameNs = 14'268'183;
constexpr int64_t RetraceNs = 63'556;

constexpr int DacEntries = 256;
constexpr int TextDacEntries = 64;  // the EGA colours a text mode loads
constexpr int GraphicsPixels = 320 * 200;
constexpr uint32_t MemorySize = 0x110000;  // 1 MiB plus the 64 KiB a segment may reach past it
constexpr int KeyBufferSize = 15;  // the BIOS ring buffer holds 16 words, one kept free

// Text colour c shows DAC entry TextColourDacEntry[c]: the attribute controller's palette
// registers as the BIOS loads them for the colour text modes.
constexpr std::array<uint8_t, 16> TextColourDacEntry = {0,  1,  2,  3,  4,  5,  20, 7,
                                                        56, 57, 58, 59, 60, 61, 62, 63};

constexpr uint16_t DefaultCursorShape = 0x0607;  // CH = 6, CL = 7, as the BIOS sets it

// A request to end the run, thrown by EndProgram and by a host that stops the program.
struct ProgramExit {
  int Code = 0;
};

// Ends the run with exit code `code`. Where C++ has exceptions this throws ProgramExit to
// RunProgram; a build without them (the browser's WebAssembly) has no unwinding, and the host
// that runs it defines this to leave the program its own way, never coming back.
[[noreturn]] void EndRun(int code);

// A fault of the program's code rather than of its data (a block crossing its segment, no
// host attached): reported with `what` and the run ends. Never caused by an issue's files.
[[noreturn]] void MachineFault(const char* what);

// What shows the machine: a window, a terminal, or the scripted headless host. One thread
// runs the program, and every wait of the program comes here.
class Host {
 public:
  virtual ~Host() = default;
  // Nanoseconds since the run began, on the host's clock.
  virtual int64_t NowNs() = 0;
  // Let time pass until `deadlineNs`, handling input and showing frames meanwhile; returns
  // early once a key has been put into the keyboard buffer when `wakeOnKey` is set. May
  // throw ProgramExit to end the run.
  virtual void WaitUntil(int64_t deadlineNs, bool wakeOnKey) = 0;
  // The program polls the keyboard and found nothing: wait a little, or until a key comes.
  virtual void IdlePoll() = 0;
  // Long work of the program that does not wait (a picture decoded from a huge file) lets
  // the host look at its events between blocks, through CheckForQuit: a pending quit, signal
  // or window close ends the run here by throwing ProgramExit. No time passes on the host's
  // clock and no key is taken, so what the program computes and what it traces are
  // unchanged; a host with nothing to look at keeps this default.
  virtual void Poll() {}

  // What the machine asks of the sound side of its host. A host without sound keeps these
  // defaults, which do nothing.
  // The speaker now sounds at `hertz`, 0 for off.
  virtual void SpeakerTone(uint16_t /*hertz*/) {}
  // A runtime error is about to be reported: the music stops first, as the program's exit
  // handler stopped it before the report was written.
  virtual void StopMusic() {}
};

struct DacEntry {
  uint8_t Red = 0, Green = 0, Blue = 0;
};

// The heap's free space in paragraphs, and the constant tables placed in the data segment.
struct FreeRun {
  uint32_t Start, End;  // paragraphs, End excluded
};
struct PlacedData {
  const uint8_t* Source;
  FarPointer Address;
};
struct HeapState {
  std::vector<FreeRun> FreeRuns;
  std::vector<PlacedData> Placed;
  uint32_t NextDataParagraph = 0;
  // The end of the highest block ever taken, in paragraphs: no block of the run reaches past
  // it, so the heap's memory above it is as the power-on left it.
  uint32_t HighestTakenEnd = 0;
  // Counts the heaps of the runs: a block of an earlier run's heap is only forgotten.
  uint64_t Generation = 0;
};

// What the keyboard and retrace polls saw last, and how many waits the host was handed, so
// that a poll can tell whether time was let pass since the one before it.
struct PollState {
  uint64_t Waits = 0;
  bool RetraceSeen = false;
  bool RetraceLastValue = false;
  uint64_t RetraceWaitMark = 0;
  bool KeyPollWasEmpty = false;
  uint64_t KeyPollWaitMark = 0;
};

// The runtime error that ended the run, if one did: its code, the report the program wrote
// on its console, and what failed and why, for standard error.
struct RunErrorReport {
  int Code = 0;
  std::string Report;
  std::string Reason;
};

// Everything of the machine but its memory: small enough to copy whole, where the megabyte
// is copied only where it may have changed (the fuzz targets' restore between inputs).
struct MachineDevices {
  std::array<DacEntry, DacEntries> Dac{};
  uint8_t Mode = TextMode80x25;
  uint16_t CursorShape = DefaultCursorShape;
  uint16_t EquipmentWord = 0;

  // The text window and cursor, 0-based screen coordinates.
  int WindowLeft = 0, WindowTop = 0, WindowRight = TextColumns - 1, WindowBottom = TextRows - 1;
  int CursorX = 0, CursorY = 0;

  // DAC port state: separate read and write addresses and one component counter.
  uint8_t DacWriteIndex = 0, DacReadIndex = 0, DacComponent = 0;
  std::array<uint8_t, 3> DacLatch{};
  // Whole entries written since power-on: a fade step that leaves every level as it was
  // still writes, and a VGA shows that frame like any other.
  uint64_t DacEntriesWritten = 0;

  std::array<uint16_t, KeyBufferSize> Keys{};  // scan code << 8 | character
  int KeyHead = 0, KeyCount = 0;
  uint8_t PendingScanCode = 0;  // the second half of an extended key already read
  bool HasPendingScanCode = false;

  uint16_t ToneHz = 0;  // 0 while the speaker is off

  // The console's attribute; the program reaches it as TextAttribute.
  uint8_t TextAttribute = StartAttribute;

  HeapState Heap;
  PollState Polls;
  RunErrorReport LastError;
};

struct MachineState : MachineDevices {
  std::array<uint8_t, MemorySize> Memory{};
};

// What the machine is connected to, kept when it is powered on again: the host that shows it,
// the folder its files are read from and the trace written of it.
struct MachineConnections {
  Host* AttachedHost = nullptr;
  std::string DataDirectory = ".";
  const MemoryFolder* FilesInMemory = nullptr;  // when set, the data folder in place of the directory
  TraceState Trace;
};

// The one machine of the run: allocated once, powered on again in place, so the reference
// stays good for the whole run (and the hot paths need no call to reach it).
extern MachineState& MachineOfTheRun;
inline MachineState& Machine() { return MachineOfTheRun; }
extern MachineConnections& ConnectionsOfTheRun;
inline MachineConnections& Connections() { return ConnectionsOfTheRun; }

// The heap a program finds free: conventional memory from 64 KiB up to 640 KiB.
constexpr uint32_t FullHeapBytes = 0x90000;

// Powers the machine on: its whole state made anew, the heap free (`heapBytes` of it, for
// tests of a tight heap), mode 3 set, keyboard empty, console reset, the program's state at
// its start values. Its connections stay.
void ResetMachine(uint32_t heapBytes = FullHeapBytes);
// What a power-on does to the program: every room's state back at its start values (AtPowerOn
// in Platform.h). For a machine put back in a saved state instead of powered on.
void ResetProgramState();
// A free heap of `heapBytes` (at most the full heap) whose blocks carry `generation`.
void StartHeap(uint32_t heapBytes, uint64_t generation);
// The run is over: blocks the program still holds are forgotten, not given back.
void RetireHeap();
uint32_t HeapFreeBytes();

void AttachHost(Host* host);
Host& CurrentHost();
Host* AttachedHostOrNone();
int64_t NowNs();

// Puts a key into the BIOS keyboard buffer as the keyboard interrupt would; a full buffer
// drops it, as the BIOS does.
bool PushKey(uint8_t character, uint8_t scanCode);

// Whether bit 3 of 3DAh is set at time `ns`, and when it next changes after `ns`.
bool RetraceAt(int64_t ns);
int64_t NextRetraceChange(int64_t ns);

// The DAC's six-bit values as the BIOS loads them for mode 3 and mode 13h.
std::array<DacEntry, DacEntries> TextModeDac();
std::array<DacEntry, DacEntries> GraphicsModeDac();

// The directory the program's files are read from ("." unless the user names another); it
// takes the place of a folder in memory.
void SetDataDirectory(const std::string& directory);
const std::string& GetDataDirectory();

// The data folder held in memory, each file's name and bytes, for a harness that runs the
// program thousands of times a second on files that change with every input: while it is
// set it is the whole folder (names found as in the directory, in either case), no file is
// opened and the directory's name only labels reports. The folder stays the caller's; a file
// must not change while the program has it open. nullptr goes back to the directory.
// (Set after the directory: naming a directory gives it up.)
void SetMemoryFolder(const MemoryFolder* folder);

const RunErrorReport& LastRunError();
void ClearRunError();

// Whether a cursor shape (CX of int 10h function 01h) shows the cursor: bit 5 of CH hides it.
bool CursorVisible(uint16_t shape);

// Counts every wait handed to the host, so that a poll can tell whether time was let pass
// since the one before it.
uint64_t WaitCount();
void HostWaitUntil(int64_t deadlineNs, bool wakeOnKey);
void HostIdlePoll();
