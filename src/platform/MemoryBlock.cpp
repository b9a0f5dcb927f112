// The fixed-size byte block: bounds-checked typed reads and writes at offsets, small blocks kept inline.
#include "platform/MemoryBlock.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "platform/ByteOrder.h"
#include "platform/Exceptions.h"

namespace velmar {

namespace {

// [[noreturn]] lets callers such as allocate rely on the throw, with no code path after the call.
[[noreturn]] void throwOutOfMemory(std::size_t size) {
  throw OutOfMemoryError("MemoryBlock of " + std::to_string(size) + " bytes");
}

}  // namespace

MemoryBlock::MemoryBlock(std::size_t size) {
  allocate(size);
  // New blocks start zeroed. FromBytes skips this step because it overwrites every byte.
  std::memset(Data(), 0, size);
}

MemoryBlock MemoryBlock::FromBytes(std::string_view bytes) {
  MemoryBlock block;
  block.allocate(bytes.size());
  // An empty block is never passed to memcpy.
  if (!bytes.empty()) std::memcpy(block.Data(), bytes.data(), bytes.size());
  return block;
}

MemoryBlock::MemoryBlock(const MemoryBlock& other) : mLittleEndian(other.mLittleEndian) {
  allocate(other.mSize);
  if (mSize != 0) std::memcpy(Data(), other.Data(), mSize);
}

// An inline block's bytes are copied, while a heap buffer is taken over. other's size drops to 0
// so it no longer counts as holding that buffer.
MemoryBlock::MemoryBlock(MemoryBlock&& other) noexcept : mSize(other.mSize), mLittleEndian(other.mLittleEndian) {
  if (isInline()) {
    std::memcpy(mInline, other.mInline, mSize);
  } else {
    mHeap = other.mHeap;
    other.mSize = 0;
  }
}

MemoryBlock& MemoryBlock::operator=(const MemoryBlock& other) {
  // The copy is built in a temporary first, so a failed allocation throws before this block is
  // released.
  if (this != &other) *this = MemoryBlock(other);
  return *this;
}

MemoryBlock& MemoryBlock::operator=(MemoryBlock&& other) noexcept {
  if (this == &other) return *this;
  // This block's own buffer is freed first. The self-check above keeps a self-move from freeing
  // the buffer it would take.
  release();
  mSize = other.mSize;
  mLittleEndian = other.mLittleEndian;
  if (isInline()) {
    std::memcpy(mInline, other.mInline, mSize);
  } else {
    mHeap = other.mHeap;
    other.mSize = 0;
  }
  return *this;
}

MemoryBlock::~MemoryBlock() { release(); }

void MemoryBlock::allocate(std::size_t size) {
  // mSize is 32-bit, so larger sizes throw OutOfMemoryError even when memory would suffice.
  if (size > std::numeric_limits<std::uint32_t>::max()) throwOutOfMemory(size);
  // Sizes up to kInlineCapacity use the inline bytes and no heap allocation.
  if (size > kInlineCapacity) {
    // nothrow new turns an allocation failure into OutOfMemoryError rather than std::bad_alloc.
    mHeap = new (std::nothrow) unsigned char[size];
    if (mHeap == nullptr) throwOutOfMemory(size);
  }
  mSize = static_cast<std::uint32_t>(size);
}

void MemoryBlock::release() {
  if (!isInline()) delete[] mHeap;
  mSize = 0;
}

// Builds the new block beside the old one and keeps the byte order. Growing from 4 to 6 bytes
// keeps 4 and zeroes 2; shrinking from 6 to 4 keeps the first 4.
void MemoryBlock::Resize(std::size_t size) {
  if (size == mSize) return;
  MemoryBlock resized;
  resized.allocate(size);
  const std::size_t kept = std::min<std::size_t>(size, mSize);
  if (kept != 0) std::memcpy(resized.Data(), Data(), kept);
  std::memset(resized.Data() + kept, 0, size - kept);
  resized.mLittleEndian = mLittleEndian;
  *this = std::move(resized);
}

void MemoryBlock::throwOutOfRange(std::size_t offset, std::size_t length) const {
  // For example, a 4-byte read at 80 in an 82-byte block reports "4 bytes at 80 outside 82".
  throw OutOfBoundsError("MemoryBlock access of " + std::to_string(length) + " bytes at " +
                         std::to_string(offset) + " outside " + std::to_string(mSize));
}

std::uint8_t MemoryBlock::UInt8Value(std::size_t offset) const {
  checkRange(offset, 1);
  return Data()[offset];
}

std::int8_t MemoryBlock::Int8Value(std::size_t offset) const {
  // Reinterprets the byte, so 0xFF reads as -1.
  return static_cast<std::int8_t>(UInt8Value(offset));
}

std::uint16_t MemoryBlock::UInt16Value(std::size_t offset) const {
  checkRange(offset, 2);
  // Byte order is set per block; with big-endian, bytes 12 34 read as 0x1234.
  return loadInteger<std::uint16_t>(Data() + offset, mLittleEndian);
}

std::int16_t MemoryBlock::Int16Value(std::size_t offset) const {
  return static_cast<std::int16_t>(UInt16Value(offset));
}

std::uint32_t MemoryBlock::UInt32Value(std::size_t offset) const {
  checkRange(offset, 4);
  return loadInteger<std::uint32_t>(Data() + offset, mLittleEndian);
}

std::int32_t MemoryBlock::Int32Value(std::size_t offset) const {
  return static_cast<std::int32_t>(UInt32Value(offset));
}

void MemoryBlock::SetUInt8Value(std::size_t offset, std::uint8_t value) {
  checkRange(offset, 1);
  Data()[offset] = value;
}

void MemoryBlock::SetInt8Value(std::size_t offset, std::int8_t value) {
  SetUInt8Value(offset, static_cast<std::uint8_t>(value));
}

void MemoryBlock::SetUInt16Value(std::size_t offset, std::uint16_t value) {
  checkRange(offset, 2);
  storeInteger(Data() + offset, value, mLittleEndian);
}

void MemoryBlock::SetInt16Value(std::size_t offset, std::int16_t value) {
  SetUInt16Value(offset, static_cast<std::uint16_t>(value));
}

void MemoryBlock::SetUInt32Value(std::size_t offset, std::uint32_t value) {
  checkRange(offset, 4);
  storeInteger(Data() + offset, value, mLittleEndian);
}

void MemoryBlock::SetInt32Value(std::size_t offset, std::int32_t value) {
  SetUInt32Value(offset, static_cast<std::uint32_t>(value));
}

std::string MemoryBlock::StringValue(std::size_t offset, std::size_t length) const {
  checkRange(offset, length);
  // Bytes are copied as they are, zero bytes included.
  return std::string(View().substr(offset, length));
}

void MemoryBlock::SetStringValue(std::size_t offset, std::string_view bytes) {
  checkRange(offset, bytes.size());
  // Writes exactly bytes.size() bytes and adds no terminator.
  if (!bytes.empty()) std::memcpy(Data() + offset, bytes.data(), bytes.size());
}

}  // namespace velmar
