#pragma once

#include <cstdint>
#include <string_view>

namespace velmar {

// A push sink of bytes, the compressor's only output.
class IStreamWriter {
 public:
  virtual ~IStreamWriter() = default;
  virtual void Write(std::string_view bytes) = 0;
  // 0 while every write succeeded.
  virtual std::int32_t LastError() = 0;
};

}  // namespace velmar
