#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/IStreamWriter.h"

namespace velmar {

class BinaryStream;

// Stores member data into the archive stream at its position: drops a given
// number of leading bytes (the gzip header the compressor writes), keeps a
// running CRC-32 when asked, and counts what reached the stream. With
// holdBackTrailer the last 8 bytes received (the gzip trailer: CRC-32 and
// length) are kept back from the stream, for outputs that cannot move back
// over them.
class ZipBinaryStreamWriter : public IStreamWriter {
 public:
  static constexpr std::size_t kTrailerSize = 8;

  // The stream must outlive the writer.
  ZipBinaryStreamWriter(BinaryStream& stream, std::int32_t bytesToDiscard, bool holdBackTrailer = false);

  // Bytes that reached the stream.
  std::uint64_t BytesWritten() const { return written; }
  // Nothing to finish: every accepted byte is already in the stream.
  void Close() {}
  // CRC-32 of everything given to Write, discarded bytes included.
  std::uint32_t CRC() const { return crc_; }
  void EnableCRCCalculation(bool enable) { calcCRC = enable; }
  // The same code as LastError.
  std::int32_t ErrorValue() const { return mErrorCode; }
  // 0 while every write reached the stream, else the stream's error code.
  std::int32_t LastError() override { return mErrorCode; }
  void Write(std::string_view bytes) override;
  // The CRC-32 in the held-back trailer; RuntimeError without a whole trailer.
  std::uint32_t TrailerCRC() const;

 private:
  void store(std::string_view bytes);

  BinaryStream& binstream;
  bool calcCRC = false;
  std::uint32_t crc_ = 0;
  std::int64_t discardLeadingBytes;
  std::uint64_t written = 0;
  bool mHoldBackTrailer;
  std::string mTail;  // the last bytes received, up to kTrailerSize, while holding back
  std::int32_t mErrorCode = 0;
};

}  // namespace velmar
