// Any bytes as keys for line-input fields of several widths, columns and start texts. Every
// batch of keys ends with Enter, so each edit ends before the keyboard runs dry; an edit that
// still waits for a key hits the end of the host's empty script and aborts the run.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lineedit/LineEdit.h"
#include "pc/Platform.h"
#include "support/ScratchMachine.h"

namespace EditFieldFuzz {

constexpr uint8_t EnterCharacter = 0x0D;
constexpr uint8_t EnterScanCode = 0x1C;
constexpr uint16_t MonoEquipmentWord = 0x0030;  // bits 4-5 both set: 80x25 monochrome
constexpr int KeysPerBatch = KeyBufferSize - 1;  // one place is kept for the closing Enter

struct KeyPress {
  uint8_t Character = 0;
  uint8_t ScanCode = 0;
};

// The editing keys, so that they come up far more often than chance would bring them.
constexpr std::array<KeyPress, 12> EditingKeys = {{
    {0, 0x4B}, {0, 0x4D}, {0, 0x47}, {0, 0x4F},  // Left Right Home End
    {0, 0x53}, {0, 0x52}, {0, 0x73}, {0, 0x74},  // Del Ins Ctrl+Left Ctrl+Right
    {0x08, 0x0E}, {0x05, 0x12}, {0x17, 0x11}, {' ', 0x39},  // Backspace ^E ^W blank
}};

constexpr std::array<uint8_t, 8> Widths = {1, 2, 3, 5, 8, 79, 0, 200};

struct Input {
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;

  bool Empty() const { return At >= Size; }
  uint8_t Next() { return Empty() ? 0 : Data[At++]; }
};

struct FieldSetup {
  uint8_t Column = 1;
  uint8_t Row = 1;
  uint8_t Width = 3;
};

inline HeadlessHost& FuzzHost() {
  static std::unique_ptr<HeadlessHost> host = [] {
    HeadlessOptions options;  // no keys: a wait for one ends the run at once
    return std::make_unique<HeadlessHost>(std::move(options));
  }();
  return *host;
}

inline KeyPress DecodeKey(Input& input) {
  const uint8_t b = input.Next();
  if (b < 0x60) return {uint8_t(0x20 + b), 0};  // printable, and 7Fh
  if (b < 0xC0) return EditingKeys[(b - 0x60) % EditingKeys.size()];
  if (b < 0xE0) return {uint8_t(b - 0xC0), 0};  // control characters; 0 turns extended
  if (b < 0xF0) return {uint8_t(0x80 + (b - 0xE0) * 8), 0};
  return {0, input.Next()};  // any extended key
}

inline void StartText(ShortString<255>& text, uint8_t choice) {
  static const std::string longText = [] {
    std::string s;
    for (int i = 0; s.size() < 100; ++i) s += (i % 7 == 6) ? ' ' : char('a' + i % 26);
    return s;
  }();
  switch (choice % 8) {
    case 0: text = ""; break;
    case 1: text = "10"; break;
    case 2: text = "a bc d"; break;
    case 3: text = "  7"; break;
    case 4: text = longText; break;
    case 5: text = std::string(255, choice % 2 ? 'x' : ' '); break;
    default: break;  // go on from the text the last edit handed back
  }
}

inline bool IsEditingKey(const ShortString<2>& key) {
  if (key.Length() == 2) {
    const auto scan = static_cast<uint8_t>(key.At(2));
    return std::any_of(EditingKeys.begin(), EditingKeys.end(),
                       [&](KeyPress k) { return k.Character == 0 && k.ScanCode == scan; });
  }
  const auto code = static_cast<uint8_t>(key.At(1));
  return code >= 0x20 || code == 0x05 || code == 0x08 || code == 0x17;
}

inline void Check(bool holds) {
  if (!holds) __builtin_trap();
}

inline void EditOnce(ShortString<255>& text, const FieldSetup& setup) {
  const int lengthBefore = text.Length();
  const int width = std::clamp<int>(setup.Width, 1, 79);
  const int column = std::min<int>(setup.Column, 48);
  uint8_t cursor = 0xFF;
  ShortString<2> lastKey;
  EditField(text, cursor, setup.Column, setup.Row, setup.Width, lastKey);
  Check(lastKey.Length() == 1 || lastKey.Length() == 2);
  Check(!IsEditingKey(lastKey));
  Check(text.Empty() || text.At(text.Length()) != ' ');
  Check(text.Length() <= std::max(lengthBefore, width));
  Check(cursor >= column && cursor <= column + width - 1);
}

inline bool KeysWaiting() { return Machine().KeyCount > 0 || Machine().HasPendingScanCode; }

inline void RunInput(const uint8_t* data, size_t size) {
  ScratchMachine::Get().Reset();
  AttachHost(&FuzzHost());
  Input input{data, size};
  const uint8_t machineChoice = input.Next();
  if (machineChoice & 1) Machine().EquipmentWord = MonoEquipmentWord;
  if (machineChoice & 2) SetWindow(30, 10, 49, 14);  // a small window: moves off it are ignored
  InsertMode = (machineChoice & 4) == 0;
  LineEditInit();

  ShortString<255> text;
  while (!input.Empty()) {
    FieldSetup setup;
    setup.Width = Widths[input.Next() % Widths.size()];
    setup.Column = input.Next();
    setup.Row = input.Next() % 27;
    StartText(text, input.Next());
    for (int i = 0; i < KeysPerBatch && !input.Empty(); ++i) {
      const KeyPress key = DecodeKey(input);
      PushKey(key.Character, key.ScanCode);
    }
    PushKey(EnterCharacter, EnterScanCode);
    while (KeysWaiting()) EditOnce(text, setup);
  }
}

}  // namespace EditFieldFuzz
