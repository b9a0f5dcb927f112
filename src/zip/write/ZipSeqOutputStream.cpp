// The forward-only archive output: writes go on in order, reading and seeking back are refused.
#include "zip/write/ZipSeqOutputStream.h"

#include <cerrno>

#include "platform/Exceptions.h"

namespace velmar {

ZipSeqOutputStream::ZipSeqOutputStream() : BinaryStream(0, true) {}

ZipSeqOutputStream::~ZipSeqOutputStream() = default;

void ZipSeqOutputStream::unsupported() {
  throw RuntimeError("Internal error (calling unsupported method in ZipSeqOutputStream)");
}

std::int64_t ZipSeqOutputStream::readAt(std::uint64_t, char*, std::size_t) { unsupported(); }

// With no read/write window every write arrives here at once, at the end.
bool ZipSeqOutputStream::writeAt(std::uint64_t offset, const char* bytes, std::size_t count) {
  if (offset != mCurrLength) unsupported();
  if (!onWrite(std::string_view(bytes, count))) {
    mError = true;
    errno = EIO;
    return false;
  }
  mCurrLength += count;
  return true;
}

bool ZipSeqOutputStream::resize(std::uint64_t) { unsupported(); }

bool ZipSeqOutputStream::release() {
  onClose();
  return true;
}

void ZipSeqOutputStream::checkRead() const { unsupported(); }

void ZipSeqOutputStream::checkSeek(std::uint64_t position) const {
  if (position != mCurrLength) unsupported();
}

}  // namespace velmar
