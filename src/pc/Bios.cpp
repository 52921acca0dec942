// The I/O ports and BIOS services the program uses, and the keyboard.
//
// VGA DAC (3C7h, 3C8h, 3C9h): writing an index to 3C8h sets the write address, to 3C7h the
// read address; either resets the component counter. Data bytes on 3C9h then go red, green,
// blue; after the third the entry is complete and the address moves to the next entry,
// wrapping after 255. Only the low six bits of a data byte are kept.
//
// Input status (3DAh): bit 3 is set during the vertical retrace at the end of each frame.
// A program that polls the port sees the bit change when the display gets there: a read
// that would answer what the read before it answered, with no time let pass in between,
// waits for the next change instead of spinning.
//
// Keyboard: the BIOS buffer holds (character, scan code) pairs. An extended key has the
// character 0; ReadKeyChar gives the 0 first and the scan code on the next call.
#include <algorithm>
#include <cstring>

#include "pc/Machine.h"
#include "pc/Trace.h"

namespace {

constexpr uint8_t SixBitMask = 0x3F;
constexpr uint8_t DisplayDisabledBit = 0x01;  // set while the beam is blanked
constexpr uint8_t ModeDontClearBit = 0x80;    // AL bit 7 of a mode set keeps video memory
constexpr uint16_t VideoMemoryBytes = 0xFFFF;
constexpr size_t TextMemoryBytes = 0x8000;  // the text window at B800h: eight pages of 80 x 25
constexpr uint8_t CursorHiddenBit = 0x20;  // bit 5 of CH

uint8_t& DacComponent(DacEntry& entry, int component) {
  return component == 0 ? entry.Red : component == 1 ? entry.Green : entry.Blue;
}

void WriteDacData(uint8_t value) {
  MachineState& m = Machine();
  m.DacLatch[m.DacComponent] = value & SixBitMask;
  if (++m.DacComponent < 3) return;
  m.DacComponent = 0;
  m.Dac[m.DacWriteIndex] = {m.DacLatch[0], m.DacLatch[1], m.DacLatch[2]};
  ++m.DacEntriesWritten;
  TraceDacEntryWritten(m.DacWriteIndex);
  ++m.DacWriteIndex;
}

uint8_t ReadDacData() {
  MachineState& m = Machine();
  const uint8_t value = DacComponent(m.Dac[m.DacReadIndex], m.DacComponent);
  if (++m.DacComponent == 3) {
    m.DacComponent = 0;
    ++m.DacReadIndex;
  }
  return value;
}

uint8_t ReadInputStatus() {
  PollState& polls = Machine().Polls;
  bool inRetrace = RetraceAt(NowNs());
  if (polls.RetraceSeen && polls.RetraceWaitMark == WaitCount() && inRetrace == polls.RetraceLastValue) {
    HostWaitUntil(NextRetraceChange(NowNs()), false);
    inRetrace = !polls.RetraceLastValue;
  }
  if (inRetrace && polls.RetraceSeen && !polls.RetraceLastValue) TraceEvent("retrace");
  polls.RetraceSeen = true;
  polls.RetraceLastValue = inRetrace;
  polls.RetraceWaitMark = WaitCount();
  return inRetrace ? uint8_t(RetraceBit | DisplayDisabledBit) : uint8_t(0);
}

void SetVideoMode(uint8_t al) {
  MachineState& m = Machine();
  const uint8_t mode = al & ~ModeDontClearBit;
  if (mode != TextMode80x25 && mode != GraphicsMode320x200) return;  // no other mode is wired
  const bool clear = (al & ModeDontClearBit) == 0;
  m.Mode = mode;
  Mem(BiosDataSegment, BiosVideoModeOffset) = mode;
  if (mode == TextMode80x25) {
    if (clear) {
      // The BIOS blanks text memory with light grey spaces (0720h).
      // One cell, then the filled part copied onto what follows it until all is filled.
      uint8_t* text = MemBlock(TextSegment, 0, TextMemoryBytes);
      text[0] = ' ';
      text[1] = StartAttribute;
      for (size_t filled = 2; filled < TextMemoryBytes; filled *= 2) {
        std::memcpy(text + filled, text, std::min(filled, TextMemoryBytes - filled));
      }
    }
    m.Dac = TextModeDac();
  } else {
    if (clear) std::fill_n(MemBlock(GraphicsSegment, 0, VideoMemoryBytes + 1), VideoMemoryBytes + 1, 0);
    m.Dac = GraphicsModeDac();
  }
  m.CursorShape = DefaultCursorShape;
  m.CursorX = 0;
  m.CursorY = 0;
  m.DacComponent = 0;
  TraceEvent("mode %02x", mode);
}

void SetDacBlock(const Registers& r) {
  // AX = 1012h: BX first register, CX count, ES:DX the table of red, green, blue bytes.
  MachineState& m = Machine();
  const int count = std::min<int>(r.CX, DacEntries);
  FlushDacTrace();
  TraceDacIndex();
  for (int i = 0; i < count; ++i) {
    auto component = [&](int k) { return uint8_t(Mem(r.ES, uint16_t(r.DX + i * 3 + k)) & SixBitMask); };
    const uint8_t entry = uint8_t(r.BX + i);
    m.Dac[entry] = {component(0), component(1), component(2)};
    ++m.DacEntriesWritten;
    TraceDacEntryWritten(entry);
  }
  FlushDacTrace();
}

void VideoService(Registers& r) {
  const uint8_t ah = r.AX >> 8;
  if (ah == 0x00) {
    SetVideoMode(uint8_t(r.AX));
  } else if (ah == 0x01) {
    Machine().CursorShape = r.CX;
  } else if (r.AX == 0x1012) {
    SetDacBlock(r);
  }
}

}  // namespace

bool CursorVisible(uint16_t shape) { return ((shape >> 8) & CursorHiddenBit) == 0; }

void PortOut(uint16_t port, uint8_t value) {
  MachineState& m = Machine();
  switch (port) {
    case DacWriteIndexPort:
      TraceDacIndex();
      m.DacWriteIndex = value;
      m.DacComponent = 0;
      break;
    case DacReadIndexPort:
      TraceDacIndex();
      m.DacReadIndex = value;
      m.DacComponent = 0;
      break;
    case DacDataPort:
      WriteDacData(value);
      break;
    default:
      break;  // nothing else is wired
  }
}

uint8_t PortIn(uint16_t port) {
  MachineState& m = Machine();
  switch (port) {
    case DacDataPort:
      return ReadDacData();
    case DacWriteIndexPort:
      return m.DacWriteIndex;
    case InputStatusPort:
      return ReadInputStatus();
    default:
      return 0xFF;  // an open bus reads all ones
  }
}

void CallInterrupt(uint8_t number, Registers& registers) {
  if (number == VideoInterrupt) {
    VideoService(registers);
  } else if (number == EquipmentInterrupt) {
    registers.AX = Machine().EquipmentWord;
  }
}

bool KeyAvailable() {
  MachineState& m = Machine();
  if (m.HasPendingScanCode || m.KeyCount > 0) {
    m.Polls.KeyPollWasEmpty = false;
    return true;
  }
  // A second empty poll with no time let pass since the first is a polling loop: wait.
  if (m.Polls.KeyPollWasEmpty && m.Polls.KeyPollWaitMark == WaitCount()) HostIdlePoll();
  const bool available = m.KeyCount > 0;
  m.Polls.KeyPollWasEmpty = !available;
  m.Polls.KeyPollWaitMark = WaitCount();
  return available;
}

uint8_t ReadKeyChar() {
  MachineState& m = Machine();
  m.Polls.KeyPollWasEmpty = false;
  if (m.HasPendingScanCode) {
    m.HasPendingScanCode = false;
    return m.PendingScanCode;
  }
  while (m.KeyCount == 0) HostIdlePoll();
  const uint16_t key = m.Keys[m.KeyHead];
  m.KeyHead = (m.KeyHead + 1) % KeyBufferSize;
  --m.KeyCount;
  const uint8_t character = key & 0xFF;
  if (character == 0) {
    m.PendingScanCode = uint8_t(key >> 8);
    m.HasPendingScanCode = true;
  }
  return character;
}

