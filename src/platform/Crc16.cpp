// The CRC-16 of MacBinary II, table-driven.
#include "platform/Crc16.h"

#include <array>

#include "platform/Exceptions.h"

namespace velmar {

namespace {

// The polynomial the table is built from; the bits shifted out of the top are folded back in with
// it at each step.
constexpr std::uint16_t kPolynomial = 0x1021;

// For each byte value, its CRC after eight shift-and-fold steps, so the main loop handles a whole
// byte with one lookup instead of eight bit steps.
constexpr std::array<std::uint16_t, 256> makeTable() {
  std::array<std::uint16_t, 256> table{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t crc = byte << 8;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? (crc << 1) ^ kPolynomial : crc << 1;
    }
    table[byte] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kTable = makeTable();

}  // namespace

std::int32_t Crc16_MemoryBlock(const MemoryBlock& block, std::size_t offset, std::size_t length,
                               std::int32_t start) {
  // Tested as length against the room after offset, so a huge length cannot wrap offset + length
  // past the size.
  if (offset > block.Size() || length > block.Size() - offset) {
    throw OutOfBoundsError("CRC-16 range outside the block");
  }
  const unsigned char* bytes = block.Data() + offset;
  auto crc = static_cast<std::uint16_t>(start);
  for (std::size_t i = 0; i < length; ++i) {
    // The top byte of the running CRC, xored with the next input byte, picks the entry; the low
    // byte moves up and the top one drops out, so crc stays 16 bits and the result is 0..65535.
    crc = static_cast<std::uint16_t>((crc << 8) ^ kTable[(crc >> 8) ^ bytes[i]]);
  }
  return crc;
}

}  // namespace velmar
