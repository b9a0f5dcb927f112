// Storing compressed member data into the archive stream, the gzip header and trailer left out.
#include "zip/write/ZipBinaryStreamWriter.h"

#include <algorithm>
#include <cerrno>

#include "platform/BinaryStream.h"
#include "platform/ByteOrder.h"
#include "platform/Crc32.h"
#include "platform/Exceptions.h"

namespace velmar {

ZipBinaryStreamWriter::ZipBinaryStreamWriter(BinaryStream& stream, std::int32_t bytesToDiscard, bool holdBackTrailer)
    : binstream(stream), discardLeadingBytes(bytesToDiscard), mHoldBackTrailer(holdBackTrailer) {}

void ZipBinaryStreamWriter::Write(std::string_view bytes) {
  if (calcCRC) crc_ = Crc32(bytes, crc_);
  const auto dropped = static_cast<std::size_t>(std::min<std::int64_t>(
      discardLeadingBytes, static_cast<std::int64_t>(bytes.size())));
  discardLeadingBytes -= static_cast<std::int64_t>(dropped);
  bytes.remove_prefix(dropped);
  if (!mHoldBackTrailer) {
    store(bytes);
    return;
  }
  // Whatever arrives may be the end, so the newest kTrailerSize bytes wait.
  if (bytes.size() >= kTrailerSize) {
    store(mTail);
    store(bytes.substr(0, bytes.size() - kTrailerSize));
    mTail.assign(bytes.substr(bytes.size() - kTrailerSize));
    return;
  }
  mTail.append(bytes);
  if (mTail.size() > kTrailerSize) {
    const std::size_t excess = mTail.size() - kTrailerSize;
    store(std::string_view(mTail).substr(0, excess));
    mTail.erase(0, excess);
  }
}

// The stream's position moves only over bytes it took.
void ZipBinaryStreamWriter::store(std::string_view bytes) {
  if (bytes.empty()) return;
  const std::uint64_t before = binstream.Position();
  binstream.Write(bytes);
  const std::uint64_t taken = binstream.Position() - before;
  written += taken;
  if (taken != bytes.size() && mErrorCode == 0) {
    mErrorCode = binstream.LastErrorCode() != 0 ? binstream.LastErrorCode() : EIO;
  }
}

std::uint32_t ZipBinaryStreamWriter::TrailerCRC() const {
  if (mTail.size() != kTrailerSize) throw RuntimeError("No gzip trailer was received");
  return loadInteger<std::uint32_t>(reinterpret_cast<const unsigned char*>(mTail.data()), true);
}

}  // namespace velmar
