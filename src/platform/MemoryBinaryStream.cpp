// The byte stream over a string in memory, growing as it is written.
#include "platform/MemoryBinaryStream.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>

namespace velmar {

MemoryBinaryStream::MemoryBinaryStream(std::string bytes)
    : BinaryStream(bytes.size(), true), mBytes(std::move(bytes)) {}

MemoryBinaryStream::~MemoryBinaryStream() { Close(); }

std::int64_t MemoryBinaryStream::readAt(std::uint64_t offset, char* bytes, std::size_t count) {
  if (offset >= mBytes.size()) return 0;
  const std::size_t n = mBytes.copy(bytes, count, static_cast<std::size_t>(offset));
  return static_cast<std::int64_t>(n);
}

bool MemoryBinaryStream::writeAt(std::uint64_t offset, const char* bytes, std::size_t count) {
  if (offset + count > mBytes.size() && !resize(offset + count)) return false;
  std::copy_n(bytes, count, mBytes.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

// Growth beyond what memory holds fails like a full disk would, not with an exception.
bool MemoryBinaryStream::resize(std::uint64_t length) {
  try {
    if (length > mBytes.max_size()) throw std::length_error("memory stream length");
    mBytes.resize(static_cast<std::size_t>(length));
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  errno = ENOMEM;
  return false;
}

}  // namespace velmar
