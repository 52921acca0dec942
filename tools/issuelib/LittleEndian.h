// The little-endian fields of the files the tools read and write: the records and
// its PCX intro, SAUCE records, WAV headers, console fonts.
//
// LittleEndianReader reads fields in order or at an offset from a span of bytes, never
// beyond it: a read that runs past the end gives 0, and so does every read after it, so a
// whole record can be read and the reader asked once, at the end, whether it was all there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

class LittleEndianReader {
 public:
  explicit LittleEndianReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  explicit LittleEndianReader(std::string_view bytes)
      : bytes_(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) {}

  uint8_t Byte() { return uint8_t(Take(1)); }
  uint16_t Word() { return uint16_t(Take(2)); }
  int16_t SignedWord() { return int16_t(Word()); }
  uint32_t DoubleWord() { return uint32_t(Take(4)); }

  uint8_t ByteAt(size_t offset) {
    Seek(offset);
    return Byte();
  }
  uint16_t WordAt(size_t offset) {
    Seek(offset);
    return Word();
  }
  int16_t SignedWordAt(size_t offset) {
    Seek(offset);
    return SignedWord();
  }
  uint32_t DoubleWordAt(size_t offset) {
    Seek(offset);
    return DoubleWord();
  }

  // The next read starts at `offset`; one past the end fails when it is made, not here.
  void Seek(size_t offset) { at_ = offset; }
  void Skip(size_t count) { at_ += count; }

  size_t Offset() const { return at_; }
  size_t Remaining() const { return at_ < bytes_.size() ? bytes_.size() - at_ : 0; }
  bool Failed() const { return failed_; }

 private:
  uint32_t Take(size_t count) {
    if (failed_ || count > Remaining()) {
      failed_ = true;
      return 0;
    }
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) value |= uint32_t(bytes_[at_ + i]) << (8 * i);
    at_ += count;
    return value;
  }

  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
  bool failed_ = false;
};

// Writing the same fields: at an offset of a record laid out beforehand, or at the end.
inline void PutLittleEndian(std::span<uint8_t> out, size_t offset, uint32_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out[offset + i] = uint8_t(value >> (8 * i));
}
template <typename Bytes>  // std::vector<uint8_t> or std::string
void AppendLittleEndian(Bytes& out, uint32_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out.push_back(typename Bytes::value_type(uint8_t(value >> (8 * i))));
}
