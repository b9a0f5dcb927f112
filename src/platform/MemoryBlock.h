#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmar {

// A fixed-size byte block with typed reads and writes at byte offsets.
// Multi-byte values follow the block's endian switch (little-endian by default).
// Any access that does not lie wholly inside the block throws OutOfBoundsError.
class MemoryBlock {
 public:
  explicit MemoryBlock(std::size_t size = 0);  // zero-filled
  static MemoryBlock FromBytes(std::string_view bytes);

  std::size_t Size() const { return mBytes.size(); }
  // Grows with zero bytes or cuts off the tail.
  void Resize(std::size_t size);

  bool LittleEndian() const { return mLittleEndian; }
  void SetLittleEndian(bool littleEndian) { mLittleEndian = littleEndian; }

  std::uint8_t UInt8Value(std::size_t offset) const;
  std::int8_t Int8Value(std::size_t offset) const;
  std::uint16_t UInt16Value(std::size_t offset) const;
  std::int16_t Int16Value(std::size_t offset) const;
  std::uint32_t UInt32Value(std::size_t offset) const;
  std::int32_t Int32Value(std::size_t offset) const;

  void SetUInt8Value(std::size_t offset, std::uint8_t value);
  void SetInt8Value(std::size_t offset, std::int8_t value);
  void SetUInt16Value(std::size_t offset, std::uint16_t value);
  void SetInt16Value(std::size_t offset, std::int16_t value);
  void SetUInt32Value(std::size_t offset, std::uint32_t value);
  void SetInt32Value(std::size_t offset, std::int32_t value);

  std::string StringValue(std::size_t offset, std::size_t length) const;
  void SetStringValue(std::size_t offset, std::string_view bytes);

  // The whole block as a byte string.
  const std::string& Bytes() const { return mBytes; }
  unsigned char* Data() { return reinterpret_cast<unsigned char*>(mBytes.data()); }
  const unsigned char* Data() const { return reinterpret_cast<const unsigned char*>(mBytes.data()); }

  friend bool operator==(const MemoryBlock& a, const MemoryBlock& b) { return a.mBytes == b.mBytes; }

 private:
  void checkRange(std::size_t offset, std::size_t length) const;

  std::string mBytes;
  bool mLittleEndian = true;
};

}  // namespace velmar
