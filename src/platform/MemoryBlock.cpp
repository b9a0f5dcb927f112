#include "platform/MemoryBlock.h"

#include <new>

#include "platform/ByteOrder.h"
#include "platform/Exceptions.h"

namespace velmar {

namespace {

std::string zeroBytes(std::size_t size) {
  try {
    return std::string(size, '\0');
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError("MemoryBlock of " + std::to_string(size) + " bytes");
  } catch (const std::length_error&) {
    throw OutOfMemoryError("MemoryBlock of " + std::to_string(size) + " bytes");
  }
}

}  // namespace

MemoryBlock::MemoryBlock(std::size_t size) : mBytes(zeroBytes(size)) {}

MemoryBlock MemoryBlock::FromBytes(std::string_view bytes) {
  MemoryBlock block;
  block.mBytes.assign(bytes);
  return block;
}

void MemoryBlock::Resize(std::size_t size) {
  if (size <= mBytes.size()) {
    mBytes.resize(size);
    return;
  }
  mBytes.append(zeroBytes(size - mBytes.size()));
}

void MemoryBlock::checkRange(std::size_t offset, std::size_t length) const {
  // Written so that offset + length cannot overflow.
  if (offset > mBytes.size() || length > mBytes.size() - offset) {
    throw OutOfBoundsError("MemoryBlock access of " + std::to_string(length) + " bytes at " +
                           std::to_string(offset) + " outside " + std::to_string(mBytes.size()));
  }
}

std::uint8_t MemoryBlock::UInt8Value(std::size_t offset) const {
  checkRange(offset, 1);
  return Data()[offset];
}

std::int8_t MemoryBlock::Int8Value(std::size_t offset) const {
  return static_cast<std::int8_t>(UInt8Value(offset));
}

std::uint16_t MemoryBlock::UInt16Value(std::size_t offset) const {
  checkRange(offset, 2);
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
  return mBytes.substr(offset, length);
}

void MemoryBlock::SetStringValue(std::size_t offset, std::string_view bytes) {
  checkRange(offset, bytes.size());
  mBytes.replace(offset, bytes.size(), bytes);
}

}  // namespace velmar
