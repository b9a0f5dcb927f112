#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmar {

// A fixed-size byte block with typed reads and writes at byte offsets.
// Multi-byte values follow the block's endian switch (little-endian by default).
// Any access that does not lie wholly inside the block throws OutOfBoundsError.
// A block holds less than 4 GiB; larger sizes throw OutOfMemoryError.
class MemoryBlock {
 public:
  // Blocks up to this size (the ZIP records, kept by the thousand) live
  // inside the object itself and cost no heap allocation.
  static constexpr std::size_t kInlineCapacity = 48;

  explicit MemoryBlock(std::size_t size = 0);  // zero-filled
  static MemoryBlock FromBytes(std::string_view bytes);
  MemoryBlock(const MemoryBlock& other);
  MemoryBlock(MemoryBlock&& other) noexcept;
  MemoryBlock& operator=(const MemoryBlock& other);
  MemoryBlock& operator=(MemoryBlock&& other) noexcept;
  ~MemoryBlock();

  std::size_t Size() const { return mSize; }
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

  // The whole block: a copy as a byte string, or a view that lasts until the block changes size.
  std::string Bytes() const { return std::string(View()); }
  std::string_view View() const { return {reinterpret_cast<const char*>(Data()), mSize}; }
  unsigned char* Data() { return isInline() ? mInline : mHeap; }
  const unsigned char* Data() const { return isInline() ? mInline : mHeap; }

  friend bool operator==(const MemoryBlock& a, const MemoryBlock& b) { return a.View() == b.View(); }

 private:
  bool isInline() const { return mSize <= kInlineCapacity; }
  // Storage for size bytes, not initialised; the block must hold no heap storage.
  void allocate(std::size_t size);
  void release();
  // Inline: reading a directory checks several fields per entry.
  void checkRange(std::size_t offset, std::size_t length) const {
    // Written so that offset + length cannot overflow.
    if (offset > mSize || length > mSize - offset) throwOutOfRange(offset, length);
  }
  [[noreturn]] void throwOutOfRange(std::size_t offset, std::size_t length) const;

  std::uint32_t mSize = 0;
  bool mLittleEndian = true;
  union {
    unsigned char mInline[kInlineCapacity];
    unsigned char* mHeap;  // while mSize > kInlineCapacity
  };
};

}  // namespace velmar
