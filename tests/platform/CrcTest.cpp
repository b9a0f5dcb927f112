// Tests of CRC-32 and the MacBinary CRC-16: known vectors, ranges and chaining.
#include <gtest/gtest.h>

#include "platform/Crc16.h"
#include "platform/Crc32.h"
#include "platform/Exceptions.h"
#include "platform/MemoryBlock.h"

namespace velmar {
namespace {

TEST(Crc32, KnownVectorsAndChaining) {
  EXPECT_EQ(Crc32(""), 0u);
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  EXPECT_EQ(Crc32("6789", Crc32("12345")), 0xCBF43926u);
}

TEST(Crc16, KnownVectorsRangesAndChaining) {
  const MemoryBlock block = MemoryBlock::FromBytes("xx123456789yy");
  EXPECT_EQ(Crc16_MemoryBlock(MemoryBlock::FromBytes("123456789"), 0, 9, 0), 0x31C3);
  EXPECT_EQ(Crc16_MemoryBlock(block, 2, 9, 0), 0x31C3);
  EXPECT_EQ(Crc16_MemoryBlock(block, 6, 5, Crc16_MemoryBlock(block, 2, 4, 0)), 0x31C3);
  // Start 0xFFFF gives CRC-16/CCITT-FALSE, so the start value really seeds the register.
  EXPECT_EQ(Crc16_MemoryBlock(block, 2, 9, 0xFFFF), 0x29B1);
  EXPECT_EQ(Crc16_MemoryBlock(block, 13, 0, 0x1234), 0x1234);
}

TEST(Crc16, RangeOutsideTheBlockThrows) {
  const MemoryBlock block(128);
  EXPECT_THROW(Crc16_MemoryBlock(block, 0, 129, 0), OutOfBoundsError);
  EXPECT_THROW(Crc16_MemoryBlock(block, 129, 0, 0), OutOfBoundsError);
  EXPECT_THROW(Crc16_MemoryBlock(block, 100, static_cast<std::size_t>(-50), 0), OutOfBoundsError);
}

}  // namespace
}  // namespace velmar
