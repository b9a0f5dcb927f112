#pragma once

#include <string>

#include "platform/BinaryStream.h"

namespace velmar {

// A BinaryStream over a byte string that grows as it is written. It needs
// no buffering, so every access goes straight to the string.
class MemoryBinaryStream : public BinaryStream {
 public:
  explicit MemoryBinaryStream(std::string bytes);
  ~MemoryBinaryStream() override;

 protected:
  std::int64_t readAt(std::uint64_t offset, char* bytes, std::size_t count) override;
  bool writeAt(std::uint64_t offset, const char* bytes, std::size_t count) override;
  bool resize(std::uint64_t length) override;
  bool release() override { return true; }
  std::size_t bufferCapacity() const override { return 0; }
  const std::string* memoryBytes() const override { return &mBytes; }

 private:
  std::string mBytes;
};

}  // namespace velmar
