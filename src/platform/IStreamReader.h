#pragma once

#include <cstdint>
#include <string>

namespace velmar {

// A pull source of bytes, the decompressor's only input.
class IStreamReader {
 public:
  virtual ~IStreamReader() = default;
  // Up to count bytes; fewer, or none, once the source runs out.
  virtual std::string Read(std::int32_t count) = 0;
  // 0 while no error happened.
  virtual std::int32_t LastError() = 0;
};

}  // namespace velmar
