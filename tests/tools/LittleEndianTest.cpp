// The tools' little-endian fields: values in the right byte order, and a reader that never
// reads past its bytes and, once it has tried to, stays failed.
#include "issuelib/LittleEndian.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Seven bytes leave an odd one at offset 6 for a word to run over, and FE FF at offset 4 makes a
// negative word.
constexpr std::array<uint8_t, 7> Bytes = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0x80};

}  // namespace

TEST(LittleEndianReader, ReadsFieldsInOrderAndAtOffsets) {
  LittleEndianReader reader{std::span<const uint8_t>(Bytes)};
  EXPECT_EQ(reader.Byte(), 0x01);
  EXPECT_EQ(reader.Word(), 0x0302);
  // The bytes FE FF are 0xFFFE, which is -2 as a signed word.
  EXPECT_EQ(reader.SignedWordAt(4), -2);
  EXPECT_EQ(reader.DoubleWordAt(0), 0x04030201u);
  EXPECT_EQ(reader.WordAt(3), 0xFE04);
  // Reads at an offset move the position as well: the last one took bytes 3 and 4, so the reader
  // now stands at 5 of 7.
  EXPECT_EQ(reader.Offset(), 5u);
  EXPECT_EQ(reader.Remaining(), 2u);
  EXPECT_FALSE(reader.Failed());
  EXPECT_EQ(LittleEndianReader(std::string_view("\x34\x12", 2)).Word(), 0x1234) << "a file held as a string";
}

TEST(LittleEndianReader, AReadPastTheEndGivesZeroAndEveryLaterReadToo) {
  struct Case {
    const char* What;
    size_t Offset;
    int Width;
  };
  // With seven bytes, offset 7 leaves none, offset 6 leaves one for a word, and offset 4 leaves
  // three for a double word.
  for (Case c : {Case{"a byte at the end", 7, 1}, {"a word over the end", 6, 2}, {"a double word over the end", 4, 4},
                 {"far past the end", 1000, 1}}) {
    SCOPED_TRACE(c.What);
    LittleEndianReader reader{std::span<const uint8_t>(Bytes)};
    reader.Seek(c.Offset);
    EXPECT_FALSE(reader.Failed()) << "a seek alone reads nothing";
    const uint32_t value = c.Width == 1 ? reader.Byte() : c.Width == 2 ? reader.Word() : reader.DoubleWord();
    EXPECT_EQ(value, 0u) << "none of the bytes that are there";
    EXPECT_TRUE(reader.Failed());
    // Byte 0 exists and is 0x01, so a 0 here comes from the earlier failure and not from the data.
    // Going back to a valid offset does not clear it.
    EXPECT_EQ(reader.ByteAt(0), 0) << "the failure sticks";
    EXPECT_EQ(reader.DoubleWordAt(0), 0u);
    EXPECT_TRUE(reader.Failed());
  }
  LittleEndianReader empty{std::span<const uint8_t>()};
  EXPECT_EQ(empty.Remaining(), 0u);
  EXPECT_EQ(empty.Byte(), 0);
  EXPECT_TRUE(empty.Failed());
}

TEST(LittleEndianWriters, WriteWhatTheReaderReads) {
  std::vector<uint8_t> record(6, 0);
  // The arguments after the record are offset, value and width. Byte 0 must stay zero, which shows
  // that the write starts at the offset.
  PutLittleEndian(record, 1, 0xBEEF, 2);
  // A width of 3 stores EF CD AB and drops the top byte of the value.
  PutLittleEndian(record, 3, 0x00ABCDEF, 3);
  EXPECT_EQ(record, (std::vector<uint8_t>{0, 0xEF, 0xBE, 0xEF, 0xCD, 0xAB}));
  std::string appended;
  AppendLittleEndian(appended, 0x12345678, 4);
  AppendLittleEndian(appended, 0xFFFF, 2);
  LittleEndianReader reader(appended);
  EXPECT_EQ(reader.DoubleWord(), 0x12345678u);
  EXPECT_EQ(reader.SignedWord(), -1);
  EXPECT_EQ(reader.Remaining(), 0u);
  EXPECT_FALSE(reader.Failed());
}
