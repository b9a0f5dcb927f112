#pragma once

#include <cstddef>
#include <type_traits>

namespace velmar {

// Integer loads and stores at a byte pointer in either byte order, shared by
// MemoryBlock and BinaryStream.
template <typename T>
T loadInteger(const unsigned char* bytes, bool littleEndian) {
  using Unsigned = std::make_unsigned_t<T>;
  Unsigned value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    const std::size_t shift = 8 * (littleEndian ? i : sizeof(T) - 1 - i);
    value |= static_cast<Unsigned>(static_cast<Unsigned>(bytes[i]) << shift);
  }
  return static_cast<T>(value);
}

template <typename T>
void storeInteger(unsigned char* bytes, T value, bool littleEndian) {
  using Unsigned = std::make_unsigned_t<T>;
  const auto bits = static_cast<Unsigned>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    const std::size_t shift = 8 * (littleEndian ? i : sizeof(T) - 1 - i);
    bytes[i] = static_cast<unsigned char>(bits >> shift);
  }
}

}  // namespace velmar
