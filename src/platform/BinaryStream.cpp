// The buffered random-access byte stream: its window of reads and writes, typed numbers, sticky write errors.
#include "platform/BinaryStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/ByteOrder.h"
#include "platform/Exceptions.h"
#include "platform/FileBinaryStream.h"
#include "platform/FolderItem.h"
#include "platform/MemoryBinaryStream.h"

namespace velmar {

// Opens by absolute path; errorCode is passed straight to FileBinaryStream::Open.
std::unique_ptr<BinaryStream> BinaryStream::Open(const FolderItem& file, bool writeable,
                                                 int* errorCode) {
  return FileBinaryStream::Open(file.AbsolutePath(), writeable, errorCode);
}

std::unique_ptr<BinaryStream> BinaryStream::Create(const FolderItem& file, bool overwrite,
                                                   int* errorCode) {
  return FileBinaryStream::Create(file.AbsolutePath(), overwrite, errorCode);
}

std::unique_ptr<BinaryStream> BinaryStream::OverMemory(std::string bytes) {
  return std::make_unique<MemoryBinaryStream>(std::move(bytes));
}

// The stream starts with the given length, position 0 and an empty window.
BinaryStream::BinaryStream(std::uint64_t length, bool writeable)
    : mWriteable(writeable), mLength(length) {}

BinaryStream::~BinaryStream() = default;

// Most members call this first, so any use after Close throws instead of touching a released
// window.
void BinaryStream::requireOpen() const {
  if (!mOpen) throw RuntimeError("BinaryStream used after Close");
}

// Writing to a read-only stream fails as the system call would.
bool BinaryStream::requireWriteable() {
  requireOpen();
  if (mWriteable) return true;
  // Setting errno first makes recordWriteError store EBADF.
  errno = EBADF;
  recordWriteError();
  return false;
}

// errno 0 is stored as EIO, so a recorded error code is never 0.
void BinaryStream::recordError() { mLastErrorCode = errno != 0 ? errno : EIO; }

// mLastErrorCode follows the latest error, while mWriteError keeps only the first write error.
void BinaryStream::recordWriteError() {
  recordError();
  if (mWriteError == 0) mWriteError = mLastErrorCode;
}

std::uint64_t BinaryStream::Position() const {
  requireOpen();
  return mPosition;
}

// Buffered writes stay in the window; they are written back when the window
// moves, on Flush and on Close.
void BinaryStream::SetPosition(std::uint64_t position) {
  requireOpen();
  checkSeek(position);
  mPosition = position;
}

std::uint64_t BinaryStream::Length() const {
  requireOpen();
  return mLength;
}

void BinaryStream::SetLength(std::uint64_t length) {
  // Dirty bytes are written back before resizing, and a failed write-back leaves the length
  // unchanged.
  if (!requireWriteable() || !flushWindow()) return;
  if (!resize(length)) {
    recordWriteError();
    return;
  }
  mLength = length;
  // Trims the window to the new length. For example, with window start 100, fill 50 and new length
  // 120, the fill becomes 20; with a length below 100, it becomes 0.
  if (windowEnd() > length) mWindowFill = length > mWindowStart ? length - mWindowStart : 0;
}

std::optional<std::uint64_t> BinaryStream::StoredLength() const {
  requireOpen();
  return storedLength();
}

bool BinaryStream::Eof() const { return Position() >= mLength; }

bool BinaryStream::IsOpen() const { return mOpen; }

bool BinaryStream::IsWriteable() const {
  requireOpen();
  return mWriteable;
}

// 0 when the position is at or past the length.
std::uint64_t BinaryStream::remaining() const {
  return mLength > mPosition ? mLength - mPosition : 0;
}

bool BinaryStream::windowHolds(std::uint64_t position) const {
  return position >= mWindowStart && position < windowEnd();
}

// Writes only the dirty range [mDirtyFrom, mDirtyTo), at its file offset mWindowStart +
// mDirtyFrom.
bool BinaryStream::flushWindow() {
  if (mDirtyTo <= mDirtyFrom) return true;
  const bool written =
      writeAt(mWindowStart + mDirtyFrom, mWindow.get() + mDirtyFrom, mDirtyTo - mDirtyFrom);
  if (!written) recordWriteError();
  // A failed write is not retried: the next flush would only fail again.
  mDirtyFrom = mDirtyTo = 0;
  return written;
}

// Reading on from the window's end doubles the capacity (base, 2×base, 4×base, up to base ×
// kSequentialGrowth). Any other position resets it to base.
std::size_t BinaryStream::nextWindowCapacity(std::uint64_t position) {
  const std::size_t base = bufferCapacity();
  const bool straightOn = mWindowFill != 0 && position == windowEnd();
  mWindowCapacity = straightOn ? std::min(mWindowCapacity * 2, base * kSequentialGrowth) : base;
  // Never shrunk, and not zero-filled: a stream per extracted file makes one.
  if (mWindowAllocated < mWindowCapacity) {
    mWindow = std::make_unique_for_overwrite<char[]>(mWindowCapacity);
    mWindowAllocated = mWindowCapacity;
  }
  return mWindowCapacity;
}

// Write-back comes first because the window is about to be replaced. The result is false on a read
// error or when nothing was read, which ends readInto's loop.
bool BinaryStream::fillWindow(std::uint64_t position) {
  flushWindow();
  const std::size_t capacity = nextWindowCapacity(position);
  mWindowStart = position;
  mWindowFill = 0;
  // Reads never go past the length, so asking for more only costs a read that finds nothing.
  const std::uint64_t readable = position < mLength ? mLength - position : 0;
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, readable));
  const std::int64_t got = readAt(position, mWindow.get(), wanted);
  if (got < 0) {
    recordError();
    return false;
  }
  mWindowFill = static_cast<std::size_t>(got);
  return got > 0;
}

// count is clipped to what lies before the length. The result is the number of bytes actually
// read, which is fewer after a read error or a short read.
std::size_t BinaryStream::readInto(char* bytes, std::size_t count) {
  requireOpen();
  checkRead();
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, remaining()));
  std::size_t done = 0;
  while (done < count) {
    if (windowHolds(mPosition)) {
      const auto offset = static_cast<std::size_t>(mPosition - mWindowStart);
      // Copies at most what the window holds from this offset on; the loop then refills or reads
      // directly.
      const std::size_t n = std::min(count - done, mWindowFill - offset);
      std::memcpy(bytes + done, mWindow.get() + offset, n);
      done += n;
      mPosition += n;
    } else if (count - done >= bufferCapacity()) {
      // Large reads bypass the window; written-back dirty bytes keep them coherent.
      flushWindow();
      // A short direct read is taken as is and the loop goes on; 0 or an error ends it.
      const std::int64_t got = readAt(mPosition, bytes + done, count - done);
      if (got <= 0) {
        if (got < 0) recordError();
        break;
      }
      done += static_cast<std::size_t>(got);
      mPosition += static_cast<std::uint64_t>(got);
    } else if (!fillWindow(mPosition)) {
      break;
    }
  }
  return done;
}

void BinaryStream::writeFrom(const char* bytes, std::size_t count) {
  // A read-only stream or zero bytes leaves the position unchanged.
  if (!requireWriteable() || count == 0) return;
  const std::size_t capacity = bufferCapacity();
  // Writes of at least a buffer's capacity go straight to the file; smaller ones are gathered in
  // the window.
  if (count >= capacity) {
    flushWindow();
    // The window may hold an older copy of the bytes written here.
    mWindowFill = 0;
    if (!writeAt(mPosition, bytes, count)) {
      recordWriteError();
      return;
    }
  } else {
    // A write fits when it starts inside or right at the end of the window's filled part and ends
    // within its capacity. Otherwise a fresh, empty window starts at the position, without reading
    // the file.
    const bool fits = mPosition >= mWindowStart && mPosition <= windowEnd() &&
                      mPosition - mWindowStart + count <= mWindowCapacity;
    if (!fits) {
      flushWindow();
      nextWindowCapacity(mPosition);
      mWindowStart = mPosition;
      mWindowFill = 0;
    }
    const auto offset = static_cast<std::size_t>(mPosition - mWindowStart);
    std::memcpy(mWindow.get() + offset, bytes, count);
    mWindowFill = std::max(mWindowFill, offset + count);
    const bool dirty = mDirtyTo > mDirtyFrom;
    // The dirty range is widened to cover both the old and the new bytes. For example, dirty 10–20
    // plus a write of 5 bytes at 30 gives 10–35. The bytes from 20 to 30 are valid window
    // contents, since a fitting write never starts past the filled part.
    mDirtyFrom = dirty ? std::min(mDirtyFrom, offset) : offset;
    mDirtyTo = std::max(mDirtyTo, offset + count);
  }
  mPosition += count;
  // Writing past the end extends the length.
  mLength = std::max(mLength, mPosition);
}

std::string BinaryStream::Read(std::size_t count) {
  requireOpen();
  std::string bytes;
  try {
    // A failed allocation is reported as OutOfMemoryError; the string is then shrunk to what was
    // actually read.
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(count, remaining())));
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError("BinaryStream read of " + std::to_string(count) + " bytes");
  }
  bytes.resize(readInto(bytes.data(), bytes.size()));
  return bytes;
}

std::size_t BinaryStream::Read(char* bytes, std::size_t count) { return readInto(bytes, count); }

// A number cut short by the end of the stream reads as 0.
template <typename T>
T BinaryStream::readInteger() {
  unsigned char bytes[sizeof(T)];
  // A short read discards the partial bytes, and the position still moves past them.
  if (readInto(reinterpret_cast<char*>(bytes), sizeof(T)) < sizeof(T)) return 0;
  return loadInteger<T>(bytes, mLittleEndian);
}

template <typename T>
void BinaryStream::writeInteger(T value) {
  unsigned char bytes[sizeof(T)];
  // Byte order follows mLittleEndian, as in readInteger.
  storeInteger(bytes, value, mLittleEndian);
  writeFrom(reinterpret_cast<const char*>(bytes), sizeof(T));
}

std::uint8_t BinaryStream::ReadUInt8() { return readInteger<std::uint8_t>(); }
std::int8_t BinaryStream::ReadInt8() { return readInteger<std::int8_t>(); }
std::uint16_t BinaryStream::ReadUInt16() { return readInteger<std::uint16_t>(); }
std::int16_t BinaryStream::ReadInt16() { return readInteger<std::int16_t>(); }
std::uint32_t BinaryStream::ReadUInt32() { return readInteger<std::uint32_t>(); }
std::int32_t BinaryStream::ReadInt32() { return readInteger<std::int32_t>(); }
std::uint64_t BinaryStream::ReadUInt64() { return readInteger<std::uint64_t>(); }

void BinaryStream::Write(std::string_view bytes) { writeFrom(bytes.data(), bytes.size()); }
void BinaryStream::WriteUInt8(std::uint8_t value) { writeInteger(value); }
void BinaryStream::WriteUInt16(std::uint16_t value) { writeInteger(value); }
void BinaryStream::WriteUInt32(std::uint32_t value) { writeInteger(value); }
void BinaryStream::WriteUInt64(std::uint64_t value) { writeInteger(value); }

// Returns false when the write-back failed; the dirty range is cleared either way.
bool BinaryStream::Flush() {
  requireOpen();
  return flushWindow();
}

// A second Close does nothing. A failure to release is recorded as a write error, and the window
// memory is freed.
void BinaryStream::Close() {
  if (!mOpen) return;
  flushWindow();
  if (!release()) recordWriteError();
  mOpen = false;
  mWindow.reset();
  mWindowAllocated = 0;
  mWindowCapacity = 0;
  mWindowFill = 0;
}

// Only memory streams have bytes to hand out; for a file stream memoryBytes gives null and this
// throws.
const std::string& BinaryStream::MemoryData() const {
  const std::string* bytes = memoryBytes();
  if (bytes == nullptr) throw RuntimeError("MemoryData of a file stream");
  return *bytes;
}

}  // namespace velmar
