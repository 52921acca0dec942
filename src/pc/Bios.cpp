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
#include <array>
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

// Clears the two high bits of each of `count` bytes, eight bytes at a time.
void KeepSixBits(uint8_t* bytes, size_t count) {
  constexpr uint64_t SixBitsEach = 0x3F3F3F3F3F3F3F3F;
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= count; i += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    word &= SixBitsEach;
    std::memcpy(bytes + i, &word, sizeof word);
  }
  for (; i < count; ++i) bytes[i] &= SixBitMask;
}

// Data bytes that start on an entry's first component, three to an entry: the entries and
// the latch end as WriteDacData would leave them after each byte. The entries lie in the DAC
// as the bytes come, red, green, blue, so each stretch up to the DAC's end is one copy (a
// fade writes 768 bytes a frame).
void WriteDacEntries(const uint8_t* bytes, size_t entries) {
  static_assert(sizeof(DacEntry) == 3, "an entry is its three components");
  if (entries == 0) return;
  MachineState& m = Machine();
  const uint8_t first = m.DacWriteIndex;
  uint8_t index = first;
  for (size_t done = 0; done < entries;) {
    const size_t stretch = std::min<size_t>(entries - done, size_t(DacEntries - index));
    uint8_t* const to = reinterpret_cast<uint8_t*>(m.Dac.data() + index);
    std::memcpy(to, bytes + done * 3, stretch * 3);
    KeepSixBits(to, stretch * 3);
    done += stretch;
    index = uint8_t(index + stretch);
  }
  const DacEntry& last = m.Dac.data()[uint8_t(index - 1)];
  m.DacLatch = {last.Red, last.Green, last.Blue};
  m.DacWriteIndex = index;
  m.DacEntriesWritten += entries;
  TraceDacEntriesWritten(first, entries);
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

// The tables a mode set loads, made once.
const std::array<DacEntry, DacEntries>& ModeDac(uint8_t mode) {
  static const std::array<DacEntry, DacEntries> text = TextModeDac();
  static const std::array<DacEntry, DacEntries> graphics = GraphicsModeDac();
  return mode == TextMode80x25 ? text : graphics;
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
    m.Dac = ModeDac(mode);
  } else {
    if (clear) std::memset(MemBlock(GraphicsSegment, 0, VideoMemoryBytes + 1), 0, VideoMemoryBytes + 1);
    m.Dac = ModeDac(mode);
  }
  m.CursorShape = DefaultCursorShape;
  m.CursorX = 0;
  m.CursorY = 0;
  m.DacComponent = 0;
  TraceEvent("mode %02x", mode);
}

void SetDacBlock(const Registers& r) {
  // AX = 1012h: BX first register, CX count, ES:DX the table of red, green, blue bytes. The
  // table is read within its segment: past offset FFFFh it goes on at offset 0.
  MachineState& m = Machine();
  const int count = std::min<int>(r.CX, DacEntries);
  std::array<uint8_t, DacEntries * 3> table;
  const size_t bytes = size_t(count) * 3;
  const size_t beforeWrap = std::min<size_t>(bytes, 0x10000 - r.DX);
  std::memcpy(table.data(), MemBlock(r.ES, r.DX, beforeWrap), beforeWrap);
  std::memcpy(table.data() + beforeWrap, MemBlock(r.ES, 0, bytes - beforeWrap), bytes - beforeWrap);
  FlushDacTrace();
  TraceDacIndex();
  DacEntry* const dac = m.Dac.data();
  const uint8_t* component = table.data();
  for (int i = 0; i < count; ++i, component += 3) {
    dac[uint8_t(r.BX + i)] = {uint8_t(component[0] & SixBitMask), uint8_t(component[1] & SixBitMask),
                              uint8_t(component[2] & SixBitMask)};
  }
  m.DacEntriesWritten += uint64_t(count);
  TraceDacEntriesWritten(uint8_t(r.BX), size_t(count));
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

void PortOutString(uint16_t port, const uint8_t* bytes, size_t count) {
  if (port != DacDataPort) {
    for (size_t i = 0; i < count; ++i) PortOut(port, bytes[i]);
    return;
  }
  size_t i = 0;
  for (; i < count && Machine().DacComponent != 0; ++i) WriteDacData(bytes[i]);  // an entry begun
  const size_t entries = (count - i) / 3;
  WriteDacEntries(bytes + i, entries);
  for (i += entries * 3; i < count; ++i) WriteDacData(bytes[i]);  // an entry left unfinished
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

