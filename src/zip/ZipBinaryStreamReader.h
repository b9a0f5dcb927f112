#pragma once

#include <cstdint>
#include <string>

#include "platform/IStreamReader.h"

namespace velmar {

class BinaryStream;

// Delivers prefix, then exactly length bytes of the stream from its current
// position, then suffix: a member's deflate data framed as a gzip stream.
class ZipBinaryStreamReader : public IStreamReader {
 public:
  static constexpr std::int32_t kReadPastEnd = -39;
  static constexpr std::int32_t kRuntimeError = -1;

  // The stream is not owned and must outlive the reader.
  ZipBinaryStreamReader(BinaryStream& stream, std::int64_t length, std::string prefix, std::string suffix);

  std::string Read(std::int32_t count) override;
  std::int32_t LastError() override { return errCode; }
  std::int32_t ErrorValue() const { return errCode; }
  std::int64_t Remaining() const { return leftToRead; }
  bool Eof() const { return leftToRead == 0; }
  bool ReadError() const { return false; }

 private:
  std::string fetch(std::int64_t count);

  std::int32_t errCode = 0;
  std::int64_t leftToRead = 0;
  std::uint32_t prefixLen = 0;
  std::string prefixStr;
  std::int64_t streamLen = 0;
  std::uint32_t suffixLen = 0;
  std::string suffixStr;
  BinaryStream& theStream;
};

}  // namespace velmar
