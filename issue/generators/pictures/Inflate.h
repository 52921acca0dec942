// Unpacking a gzip file (one member, deflate compressed) in memory. The console font comes
// gzipped; the generators link libpng but not zlib itself, and a font is small enough for
// a plain bit-at-a-time decoder.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace Pictures {

// Decodes a deflate stream block by block: Inflate reads a block's header, has its Huffman tables
// built if it needs them, and appends the block's bytes to the caller's vector. That vector is
// also the history that back references copy from, so earlier output must stay in it between
// blocks. The methods share a read position, a partly used byte and a failure flag that is never
// cleared, so a reader serves for one pass over one stream. ReadGzipFile steps over the gzip
// header's optional fields and starts the reader at the first block.
class DeflateReader {
 public:
  explicit DeflateReader(const std::vector<uint8_t>& data, size_t start) : data_(data), position_(start) {}

  // False when the stream is damaged or cut short.
  bool Inflate(std::vector<uint8_t>& out) {
    bool last = false;
    while (!last && ok_) {
      last = Bits(1) == 1;
      const int type = Bits(2);
      if (type == StoredBlock) {
        Stored(out);
      } else if (type == FixedBlock || type == DynamicBlock) {
        Huffman literals, distances;
        if (type == FixedBlock)
          FixedTables(literals, distances);
        else
          DynamicTables(literals, distances);
        // After a failed DynamicTables the tables are still empty, so they must not be decoded
        // with.
        if (ok_) Compressed(out, literals, distances);
      } else {
        ok_ = false;
      }
    }
    return ok_;
  }

 private:
  static constexpr int StoredBlock = 0, FixedBlock = 1, DynamicBlock = 2;
  static constexpr int MaxCodeLength = 15;
  static constexpr int EndOfBlock = 256;
  // Literal symbols 286 and 287 take part in building the fixed code but stand for no length;
  // Compressed rejects them.
  static constexpr int LiteralCodes = 288, DistanceCodes = 30, CodeLengthCodes = 19;

  // A canonical Huffman code: how many codes of each length, and the symbols in code order.
  struct Huffman {
    std::array<int, MaxCodeLength + 1> Counts{};
    std::vector<int> Symbols;
  };

  // Reading past the end clears ok_ and gives 0, so callers must test ok_ before trusting a value.
  // A count of 0 consumes nothing. From the byte 0x05, Bits(1) gives 1 and then Bits(2) gives 2: a
  // last block with dynamic tables.
  int Bits(int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
      if (bitCount_ == 0) {
        if (position_ >= data_.size()) {
          ok_ = false;
          return 0;
        }
        bitBuffer_ = data_[position_++];
        bitCount_ = 8;
      }
      value |= (bitBuffer_ & 1) << i;  // deflate packs bits from the least significant up
      bitBuffer_ >>= 1;
      --bitCount_;
    }
    return value;
  }

  // A counting sort by code length, with equal lengths kept in symbol order; length 0 means the
  // symbol has no code. Lengths {2, 1, 3, 3} give Symbols {1, 0, 2, 3}, for the codes 10, 0, 110
  // and 111.
  static Huffman Build(const std::vector<int>& lengths) {
    Huffman code;
    for (int length : lengths) ++code.Counts[size_t(length)];
    code.Counts[0] = 0;
    // One slot more than Counts, because the loop below also writes the offset after the longest
    // length.
    std::array<int, MaxCodeLength + 2> offsets{};
    for (int len = 1; len <= MaxCodeLength; ++len)
      offsets[size_t(len + 1)] = offsets[size_t(len)] + code.Counts[size_t(len)];
    code.Symbols.assign(lengths.size(), 0);
    for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
      if (lengths[symbol] != 0) code.Symbols[size_t(offsets[size_t(lengths[symbol])]++)] = int(symbol);
    }
    return code;
  }

  // Codes are read a bit at a time, most significant first; each length's codes follow
  // on from the shorter ones.
  int Decode(const Huffman& code) {
    // `first` is the lowest code of the current length and `index` the place of its symbol. With
    // the code from Build's example, the bits 1, 1, 0 reach length 3 with value 6, first 6 and
    // index 2, which gives Symbols[2], symbol 2.
    int value = 0, first = 0, index = 0;
    for (int len = 1; len <= MaxCodeLength && ok_; ++len) {
      value |= Bits(1);
      const int count = code.Counts[size_t(len)];
      if (value - first < count) return code.Symbols[size_t(index + value - first)];
      index += count;
      first = (first + count) << 1;
      value <<= 1;
    }
    // Fifteen bits matched no code, or the data ran out.
    ok_ = false;
    return 0;
  }

  void Stored(std::vector<uint8_t>& out) {
    bitCount_ = 0;  // to the next byte boundary
    if (position_ + 4 > data_.size()) {
      ok_ = false;
      return;
    }
    // Both numbers are little-endian, the second the first with its bits inverted: a length of 5
    // is stored as 05 00 FA FF.
    const size_t length = data_[position_] | data_[position_ + 1] << 8;
    const size_t inverse = data_[position_ + 2] | data_[position_ + 3] << 8;
    position_ += 4;
    if ((length ^ 0xFFFF) != inverse || position_ + length > data_.size()) {
      ok_ = false;
      return;
    }
    out.insert(out.end(), data_.begin() + long(position_), data_.begin() + long(position_ + length));
    position_ += length;
  }

  static void FixedTables(Huffman& literals, Huffman& distances) {
    std::vector<int> lengths(LiteralCodes);
    for (int i = 0; i < LiteralCodes; ++i) lengths[size_t(i)] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    literals = Build(lengths);
    // The five-bit codes 30 and 31 get no symbol, so Decode fails on them.
    distances = Build(std::vector<int>(DistanceCodes, 5));
  }

  void DynamicTables(Huffman& literals, Huffman& distances) {
    static constexpr std::array<int, CodeLengthCodes> Order = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                               11, 4,  12, 3, 13, 2, 14, 1, 15};
    // Each read moves the stream on, so these three must keep their order.
    const int literalCount = Bits(5) + 257, distanceCount = Bits(5) + 1, lengthCount = Bits(4) + 4;
    std::vector<int> codeLengths(CodeLengthCodes, 0);
    // Lengths that are not sent stay 0, leaving those symbols without a code.
    for (int i = 0; i < lengthCount; ++i) codeLengths[size_t(Order[size_t(i)])] = Bits(3);
    const Huffman lengthCode = Build(codeLengths);
    std::vector<int> lengths;
    // Literal and distance lengths form one sequence, so a repeat may run across the border
    // between them; they are split only at the end.
    while (ok_ && int(lengths.size()) < literalCount + distanceCount) {
      const int symbol = Decode(lengthCode);
      if (symbol < 16) {
        lengths.push_back(symbol);
        continue;
      }
      if (symbol == 16 && lengths.empty()) ok_ = false;
      // Symbol 16 repeats the previous length 3 to 6 times; 17 and 18 add 3 to 10 and 11 to 138
      // zeros.
      const int repeat = symbol == 16 ? 3 + Bits(2) : symbol == 17 ? 3 + Bits(3) : 11 + Bits(7);
      const int value = symbol == 16 && !lengths.empty() ? lengths.back() : 0;
      lengths.insert(lengths.end(), size_t(repeat), value);
    }
    // A repeat can overshoot: 250 lengths plus 11 zeros is 261, which is refused if 258 were
    // announced.
    if (int(lengths.size()) != literalCount + distanceCount) ok_ = false;
    if (!ok_) return;
    literals = Build(std::vector<int>(lengths.begin(), lengths.begin() + literalCount));
    distances = Build(std::vector<int>(lengths.begin() + literalCount, lengths.end()));
  }

  void Compressed(std::vector<uint8_t>& out, const Huffman& literals, const Huffman& distances) {
    static constexpr std::array<int, 29> LengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr std::array<int, 29> LengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr std::array<int, 30> DistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                         33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static constexpr std::array<int, 30> DistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                          6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    while (ok_) {
      const int symbol = Decode(literals);
      if (symbol < EndOfBlock) {
        out.push_back(uint8_t(symbol));
        continue;
      }
      if (symbol == EndOfBlock) return;
      // Symbol 257 is entry 0. Symbol 266 is entry 9: base 13 and one extra bit, so a length of 13
      // or 14.
      const size_t lengthCode = size_t(symbol - EndOfBlock - 1);
      if (lengthCode >= LengthBase.size()) break;
      const int length = LengthBase[lengthCode] + Bits(LengthExtra[lengthCode]);  // its extra bits come first
      const int distanceCode = Decode(distances);
      if (distanceCode >= int(DistanceBase.size())) break;
      const size_t distance = size_t(DistanceBase[size_t(distanceCode)] + Bits(DistanceExtra[size_t(distanceCode)]));
      // A distance may reach back into earlier blocks, but not to before the start of the output.
      if (distance > out.size()) break;
      // Copied a byte at a time because the source may overlap what is being written: distance 1
      // and length 5 after an "a" add five more.
      for (int i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
    }
    // Reached by every way out of the loop except the end-of-block symbol, the one successful end.
    ok_ = false;
  }

  // Held by reference, so the vector must outlive the reader.
  const std::vector<uint8_t>& data_;
  size_t position_;
  // The unread bits of the last byte taken, the next one lowest.
  int bitBuffer_ = 0, bitCount_ = 0;
  bool ok_ = true;
};

// The first member of a gzip file, unpacked. The trailer's checksum is not checked: a
// damaged font shows as a bad font header or glyphs, which the caller rejects or shows.
inline bool ReadGzipFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  constexpr uint8_t Magic0 = 0x1F, Magic1 = 0x8B, Deflate = 8;
  constexpr uint8_t HasCrc = 0x02, HasExtra = 0x04, HasName = 0x08, HasComment = 0x10;
  constexpr size_t HeaderBytes = 10;
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A file that did not open gives the same error as one that is too short or not gzip.
  if (!file.is_open() || data.size() < HeaderBytes || data[0] != Magic0 || data[1] != Magic1 || data[2] != Deflate) {
    error = "cannot read " + path + " as gzip";
    return false;
  }
  const uint8_t flags = data[3];
  size_t position = HeaderBytes;
  // Two little-endian bytes give the field's size without themselves: 05 00 moves on by 7.
  if ((flags & HasExtra) && position + 2 <= data.size()) position += 2 + (data[position] | data[position + 1] << 8);
  // The optional fields lie in a fixed order (extra, name, comment, header checksum), so the steps
  // here must follow it.
  for (const uint8_t field : {HasName, HasComment}) {
    if (!(flags & field)) continue;
    while (position < data.size() && data[position] != 0) ++position;
    ++position;  // the terminating zero
  }
  if (flags & HasCrc) position += 2;
  DeflateReader reader(data, position);
  // The position is tested first, since a cut-off header field can carry it past the end. Output
  // is appended to `out`, which may hold part of the data after a failure.
  if (position >= data.size() || !reader.Inflate(out)) {
    error = path + ": damaged gzip data";
    return false;
  }
  return true;
}

}  // namespace Pictures
