// Tests of MemoryBlock: both byte orders, signs, bounds, resizing and the inline border.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/MemoryBlock.h"

namespace velmar {
namespace {

// SetLittleEndian selects the byte order of multi-byte values, both when writing and when reading
// back.
TEST(MemoryBlockTest, WritesAndReadsInBothByteOrders) {
  struct Case {
    bool littleEndian;
    std::string bytes;  // of UInt16 0x0102 at 0 and UInt32 0x03040506 at 2
  };
  const Case cases[] = {
      {true, std::string("\x02\x01\x06\x05\x04\x03", 6)},
      {false, std::string("\x01\x02\x03\x04\x05\x06", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.littleEndian ? "little-endian" : "big-endian");
    MemoryBlock block(6);
    block.SetLittleEndian(c.littleEndian);
    block.SetUInt16Value(0, 0x0102);
    block.SetUInt32Value(2, 0x03040506);
    EXPECT_EQ(block.Bytes(), c.bytes);

    MemoryBlock read = MemoryBlock::FromBytes(c.bytes);
    read.SetLittleEndian(c.littleEndian);
    EXPECT_EQ(read.UInt16Value(0), 0x0102);
    EXPECT_EQ(read.UInt32Value(2), 0x03040506u);
  }
}

// Signed values are stored in two's complement: -2 is 0xFE, and -300 is 65536 - 300 = 0xFED4. The
// int32 minimum is 80 00 00 00 in big-endian order.
TEST(MemoryBlockTest, SignedValuesKeepTheirSign) {
  MemoryBlock block(7);
  block.SetLittleEndian(false);
  block.SetInt8Value(0, -2);
  block.SetInt16Value(1, -300);
  block.SetInt32Value(3, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(block.UInt8Value(0), 0xFE);
  EXPECT_EQ(block.Int8Value(0), -2);
  EXPECT_EQ(block.UInt16Value(1), 0xFED4);
  EXPECT_EQ(block.Int16Value(1), -300);
  EXPECT_EQ(block.Int32Value(3), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(block.StringValue(3, 4), std::string("\x80\0\0\0", 4));
}

// Access is allowed while offset plus size stays within the length. A zero-length string at offset
// 4, the very end, passes, but one at 5 does not.
TEST(MemoryBlockTest, AccessOutsideTheBlockThrows) {
  MemoryBlock block(4);
  EXPECT_NO_THROW(block.UInt32Value(0));
  EXPECT_NO_THROW(block.UInt8Value(3));
  EXPECT_NO_THROW(block.StringValue(4, 0));
  EXPECT_THROW(block.UInt32Value(1), OutOfBoundsError);
  EXPECT_THROW(block.UInt16Value(3), OutOfBoundsError);
  EXPECT_THROW(block.UInt8Value(4), OutOfBoundsError);
  EXPECT_THROW(block.SetUInt16Value(3, 1), OutOfBoundsError);
  EXPECT_THROW(block.SetStringValue(2, "abc"), OutOfBoundsError);
  EXPECT_THROW(block.StringValue(5, 0), OutOfBoundsError);
  // offset + length wraps around; must not pass the check
  EXPECT_THROW(block.StringValue(2, std::numeric_limits<std::size_t>::max()), OutOfBoundsError);
  // The offset max - 1 plus the 4 bytes read wraps around to 2, which a plain sum check would let
  // through.
  EXPECT_THROW(block.UInt32Value(std::numeric_limits<std::size_t>::max() - 1), OutOfBoundsError);
  EXPECT_EQ(block.Bytes(), std::string(4, '\0'));  // failed writes left it alone
}

// Resize fills the growth with zero bytes and cuts when shrinking. Reads past the new size then
// throw.
TEST(MemoryBlockTest, ResizeZeroFillsAndCuts) {
  MemoryBlock block = MemoryBlock::FromBytes("abcd");
  block.Resize(6);
  EXPECT_EQ(block.Bytes(), std::string("abcd\0\0", 6));
  block.Resize(2);
  EXPECT_EQ(block.Bytes(), "ab");
  EXPECT_THROW(block.UInt8Value(2), OutOfBoundsError);
  block.SetStringValue(0, "xy");
  EXPECT_EQ(block.StringValue(0, 2), "xy");
}

// Small blocks live inside the object and larger ones on the heap: resizing,
// copying and moving across that border must keep every byte.
TEST(MemoryBlockTest, KeepsItsBytesAcrossTheInlineBorder) {
  // The sizes straddle kInlineCapacity, so resizing, copying and assigning each cross between
  // inline and heap storage in both directions.
  const std::size_t border = MemoryBlock::kInlineCapacity;
  const std::size_t sizes[] = {0, 1, border - 1, border, border + 1, 300};
  const auto pattern = [](std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
  };
  for (const std::size_t from : sizes) {
    for (const std::size_t to : sizes) {
      SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
      MemoryBlock block = MemoryBlock::FromBytes(pattern(from));
      // Big-endian is set so the test can check that the byte order flag survives the move.
      block.SetLittleEndian(false);
      block.Resize(to);
      std::string expected = pattern(from).substr(0, to);
      expected.resize(to, '\0');
      EXPECT_EQ(block.Bytes(), expected);

      MemoryBlock copy(block);
      MemoryBlock moved(std::move(block));
      EXPECT_EQ(copy.Bytes(), expected);
      EXPECT_EQ(moved.Bytes(), expected);
      EXPECT_FALSE(moved.LittleEndian());

      // assigned starts on the heap at border + 5 bytes, then takes copy's size, which may be
      // inline, and finally a heap block of border * 2 zero bytes.
      MemoryBlock assigned = MemoryBlock::FromBytes(pattern(border + 5));
      assigned = copy;
      EXPECT_EQ(assigned, moved);
      assigned = MemoryBlock(border * 2);
      EXPECT_EQ(assigned.Bytes(), std::string(border * 2, '\0'));
    }
  }
}

}  // namespace
}  // namespace velmar
