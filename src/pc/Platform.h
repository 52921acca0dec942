// The services the magazine program takes from its PC: the text console, the keyboard, delays,
// the speaker, I/O ports, BIOS calls, the real-mode memory it addresses directly, files, the
// heap and the end of the program. This is the only platform header the program folders use
// (the music operations are in Music.h). Nothing here knows which host shows the machine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "pc/ShortString.h"
#include "texttables/PcKeyCodes.h"  // the codes ReadKeyChar gives: PcKey, PcKeyChar

// ---- The start of a run ----------------------------------------------------------------
// A room of the program that keeps state for the whole run gives here, once at load time,
// the procedure that sets that state to its start values:
//   const bool ResetAtPowerOn = AtPowerOn(ResetAnsiState);
// Every power-on of the machine calls them all, in the order they were given, so that each
// run of the program in one process starts as the first one did. Gives true.
bool AtPowerOn(void (*resetState)());

// ---- Text screen -------------------------------------------------------------------------

constexpr int TextColumns = 80;
constexpr int TextRows = 25;
constexpr int TextScreenBytes = TextColumns * TextRows * 2;  // character, attribute per cell

using TextScreen = std::array<uint8_t, TextScreenBytes>;

constexpr uint8_t StartAttribute = 0x07;  // light grey on black, as DOS leaves the screen

// The console's current attribute, given to written text and cleared cells. Bits 0-3
// foreground, 4-6 background, 7 blink. The ANSI interpreter reads and sets it directly.
extern uint8_t& TextAttribute;

constexpr uint8_t TextMode80x25 = 0x03;
constexpr uint8_t GraphicsMode320x200 = 0x13;

// ---- Console -----------------------------------------------------------------------------
// Positions are 1-based and relative to the current text window.

void ConsoleInit();
void SetTextMode(uint8_t mode);
void SetWindow(int x1, int y1, int x2, int y2);
// The current window in screen columns and rows, as SetWindow takes them.
struct TextWindow {
  int Left = 1, Top = 1, Right = TextColumns, Bottom = TextRows;
};
TextWindow CurrentWindow();
void ClearWindow();
void ClearToLineEnd();
void MoveCursor(int x, int y);
int CursorColumn();
int CursorRow();
void SetForeground(uint8_t colour);
void SetBackground(uint8_t colour);
// The characters WriteText acts on instead of showing their glyphs: the bell sounds the
// speaker, and waits while it sounds; the others move the cursor.
constexpr char BellCharacter = 7;
constexpr char BackspaceCharacter = 8;
constexpr char LineFeedCharacter = 10;
constexpr char CarriageReturnCharacter = 13;
void WriteText(std::string_view text);
void WriteText(char character);
void WriteLineEnd();

// ---- Time, speaker, keyboard -------------------------------------------------------------

void DelayMs(uint16_t milliseconds);
void ToneOn(uint16_t hertz);
void ToneOff();
bool KeyAvailable();
uint8_t ReadKeyChar();  // waits; an extended key gives 0, then its scan code
// Long work calls this between its blocks, so that a quit asked for meanwhile (a signal, a
// closed window) ends the run without waiting for the work's end. It lets no time pass, takes
// no key and counts as no wait, so the work's results are the same whether it is called or not.
void CheckForQuit();

// ---- Ports and BIOS ----------------------------------------------------------------------

constexpr uint16_t DacReadIndexPort = 0x3C7;
constexpr uint16_t DacWriteIndexPort = 0x3C8;
constexpr uint16_t DacDataPort = 0x3C9;
constexpr uint16_t InputStatusPort = 0x3DA;
constexpr uint8_t RetraceBit = 0x08;  // bit 3 of the input status register

void PortOut(uint16_t port, uint8_t value);
uint8_t PortIn(uint16_t port);
// REP OUTSB: the `count` bytes at `bytes` to `port` one after another, with the same effect
// as that many PortOut. A palette goes to the DAC this way in one call instead of 768.
void PortOutString(uint16_t port, const uint8_t* bytes, size_t count);

struct Registers {
  uint16_t AX = 0, BX = 0, CX = 0, DX = 0, BP = 0, SI = 0, DI = 0, DS = 0, ES = 0, Flags = 0;
};

constexpr uint8_t VideoInterrupt = 0x10;
constexpr uint8_t EquipmentInterrupt = 0x11;

void CallInterrupt(uint8_t number, Registers& registers);

// ---- Real-mode memory --------------------------------------------------------------------

constexpr uint16_t BiosDataSegment = 0x0040;
constexpr uint16_t BiosVideoModeOffset = 0x0049;
constexpr uint16_t GraphicsSegment = 0xA000;
constexpr uint16_t TextSegment = 0xB800;

struct FarPointer {
  uint16_t Segment = 0;
  uint16_t Offset = 0;
};

// One byte of memory at segment:offset.
uint8_t& Mem(uint16_t segment, uint16_t offset);
// `length` bytes from segment:offset, which must stay inside the 64 KiB segment window.
uint8_t* MemBlock(uint16_t segment, uint16_t offset, size_t length);
inline uint8_t* MemBlock(FarPointer at, size_t length) {
  return MemBlock(at.Segment, at.Offset, length);
}

// Copies constant program data into the program's data segment once and gives its address,
// for BIOS calls that take a table by ES:DX.
FarPointer ProgramData(const uint8_t* bytes, size_t length);

// ---- Heap --------------------------------------------------------------------------------

// A block of conventional memory taken from the heap; given back when the block is released
// or destroyed. A request the heap cannot meet ends the program with runtime error 203.
class HeapBlock {
 public:
  HeapBlock() = default;
  explicit HeapBlock(uint32_t size);
  ~HeapBlock();
  HeapBlock(HeapBlock&& other) noexcept;
  HeapBlock& operator=(HeapBlock&& other) noexcept;
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;

  bool Held() const { return size_ != 0; }
  uint32_t Size() const { return size_; }
  FarPointer Address() const { return address_; }
  uint8_t* Data() const;
  void Release();

 private:
  FarPointer address_;
  uint32_t size_ = 0;
  uint64_t heapGeneration_ = 0;  // blocks of an earlier run's heap are only forgotten
};

// ---- Files -------------------------------------------------------------------------------
// Read-only files of the data directory, opened by name; a name that does not exist as
// written is matched without regard to case. Every operation returns an I/O status: 0 for
// success, otherwise the DOS error code (2 file not found, 5 access denied, 100 short read).

constexpr int IoOk = 0;
constexpr int IoFileNotFound = 2;
constexpr int IoPathNotFound = 3;
constexpr int IoTooManyFiles = 4;
constexpr int IoAccessDenied = 5;
constexpr int IoFileNotOpen = 103;
constexpr int IoReadError = 100;  // a read that returns less than asked for
constexpr int RuntimeOutOfMemory = 203;

// Files in memory by name, the data folder of a harness (pc/Machine.h, SetMemoryFolder).
using MemoryFolder = std::map<std::string, std::string, std::less<>>;

class DataFile {
 public:
  DataFile() = default;
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  int Open(std::string_view name, uint32_t recordSize = 1);
  int Seek(uint32_t record);                  // positioning past the end is allowed
  int Read(void* buffer, uint32_t records);   // all or IoReadError
  int ReadSome(void* buffer, uint32_t bytes, uint32_t& got);  // a short read is no error
  int Size(int64_t& records);
  int Position(int64_t& records);
  bool AtEnd();
  int Close();

  bool IsOpen() const { return descriptor_ >= 0 || memory_ != nullptr; }
  const std::string& Name() const { return name_; }
  // What the last failed operation was and why, for the runtime error report.
  const std::string& FailedStep() const { return failedStep_; }
  const std::string& FailureReason() const { return failureReason_; }

 private:
  int Fail(const char* step, int status, std::string reason);

  int descriptor_ = -1;
  const std::string* memory_ = nullptr;  // the file's bytes, for a folder in memory
  uint64_t memoryAt_ = 0;                // and the byte the next read starts at
  uint32_t recordSize_ = 1;
  std::string name_;
  std::string failedStep_;
  std::string failureReason_;
};

// Ends the program with the runtime error report when `status` is not 0.
void CheckIo(const DataFile& file, int status);

// ---- End of the program ------------------------------------------------------------------

// "Runtime error <code> at <place>." on the console, the music stopped first, and one more
// line on standard error saying what failed and why; `code` becomes the exit code.
[[noreturn]] void RunError(int code, std::string_view place, std::string_view reason);
[[noreturn]] void EndProgram(int exitCode);
