#include "hosts/terminal/ControlStrings.h"

namespace {

constexpr unsigned char Escape = 0x1B, Bell = 0x07;
constexpr unsigned char OscIntroducer = ']', DcsIntroducer = 'P', CsiIntroducer = '[';
constexpr unsigned char StringTerminator = '\\';  // after ESC
// The 8-bit forms of the same, which the key library takes too where they stand alone (in
// UTF-8 text they are continuation bytes, and stay text).
constexpr unsigned char C1Dcs = 0x90, C1Csi = 0x9B, C1Osc = 0x9D;
// A control sequence's parameters and intermediates run up to 3Fh; its final byte is 40h to
// 7Fh, as the key library reads it (DEL among them).
constexpr unsigned char FirstFinalByte = 0x40, LastFinalByte = 0x7F;

bool IsFinalByte(unsigned char byte) { return byte >= FirstFinalByte && byte <= LastFinalByte; }

// The continuation bytes that a UTF-8 lead byte announces; 0 for any other byte.
int ContinuationsOf(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return 1;
  if (byte >= 0xE0 && byte <= 0xEF) return 2;
  if (byte >= 0xF0 && byte <= 0xF4) return 3;
  return 0;
}

}  // namespace

std::string ControlStringFilter::Pass(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) Take(static_cast<unsigned char>(c), out);
  return out;
}

std::string ControlStringFilter::Flush() {
  std::string out;
  if (state_ == State::Escape || state_ == State::Introduced || state_ == State::Sequence) out = held_;
  held_.clear();
  state_ = State::Ground;
  continuationBytes_ = 0;
  return out;
}

void ControlStringFilter::Ground(unsigned char byte, std::string& out) {
  if (continuationBytes_ > 0 && (byte & 0xC0) == 0x80) {
    --continuationBytes_;
    out += char(byte);
    return;
  }
  continuationBytes_ = 0;
  if (byte == Escape) {
    held_.assign(1, char(byte));
    state_ = State::Escape;
  } else if (byte == C1Osc || byte == C1Dcs) {
    state_ = State::String;
  } else if (byte == C1Csi) {
    held_.assign(1, char(byte));
    state_ = State::Sequence;
  } else {
    continuationBytes_ = ContinuationsOf(byte);
    out += char(byte);
  }
}

void ControlStringFilter::Take(unsigned char byte, std::string& out) {
  switch (state_) {
    case State::Ground: return Ground(byte, out);
    case State::Escape:
      if (byte == OscIntroducer || byte == DcsIntroducer) {
        held_ += char(byte);
        state_ = State::Introduced;
      } else if (byte == CsiIntroducer) {
        held_ += char(byte);
        state_ = State::Sequence;
      } else {
        // ESC before anything else is the key library's to read (Alt+key, ESC O, ESC ESC).
        out += held_;
        held_.clear();
        state_ = State::Ground;
        Ground(byte, out);
      }
      return;
    case State::Introduced:  // the string holds something: it is no Alt+] or Alt+P
      held_.clear();
      state_ = State::String;
      return Take(byte, out);
    case State::String:
      if (byte == Bell) state_ = State::Ground;
      if (byte == Escape) state_ = State::StringEscape;
      return;
    case State::StringEscape:
      if (byte == StringTerminator) {
        state_ = State::Ground;
        return;
      }
      held_.assign(1, char(Escape));  // the string ends, and the ESC begins what follows
      state_ = State::Escape;
      return Take(byte, out);
    case State::Sequence:
      if (byte == Escape) {  // never ended: dropped, and the ESC begins what follows
        held_.assign(1, char(byte));
        state_ = State::Escape;
      } else if (IsFinalByte(byte)) {
        out += held_ + char(byte);
        held_.clear();
        state_ = State::Ground;
      } else if (held_.size() >= MaxControlSequenceBytes) {
        held_.clear();
        state_ = State::Dropping;
      } else {
        held_ += char(byte);
      }
      return;
    case State::Dropping:
      if (byte == Escape) {
        held_.assign(1, char(byte));
        state_ = State::Escape;
      } else if (IsFinalByte(byte)) {
        state_ = State::Ground;
      }
      return;
  }
}
