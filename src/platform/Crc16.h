#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/MemoryBlock.h"

namespace velmar {

// CRC-16 of MacBinary II (polynomial 0x1021, not reflected, no final xor)
// over length bytes of block from offset, continuing from start. The result
// is 0..65535. A range outside the block throws OutOfBoundsError.
std::int32_t Crc16_MemoryBlock(const MemoryBlock& block, std::size_t offset, std::size_t length,
                               std::int32_t start);

}  // namespace velmar
