// The output stream into a growing memory buffer that never fails.
#include "streams/StringWriter.h"

#include <algorithm>
#include <new>
#include <string>

#include "platform/Exceptions.h"

namespace velmar {

StringWriter::~StringWriter() {
  Close();
}

void StringWriter::ClearError() {}

bool StringWriter::Close() {
  // The trim happens only while open, so the destructor's Close after an explicit one leaves the
  // buffer as it is; after PreAllocate(1000) and 300 bytes written, the size becomes 300.
  if (mOpened && mBuffer.size() != mWritten) {
    mBuffer.resize(mWritten);  // shrinking: cannot fail
  }
  mOpened = false;
  return true;
}

bool StringWriter::Flush() {
  requireOpen();
  return true;
}

void StringWriter::GetErrorDescription(std::int32_t& code, std::string& message) const {
  code = 0;
  message.clear();
}

bool StringWriter::Open() {
  if (!mOpened) {
    // On an open writer nothing changes; after Close, bytes from before stay in the buffer until
    // they are overwritten or trimmed by the next Close.
    mWritten = 0;
    mOpened = true;
  }
  return true;
}

bool StringWriter::Skip(std::uint64_t count) {
  requireOpen();
  // The gap holds whatever the buffer already had there: zero bytes where resize grew it, old
  // content where the buffer is reused.
  allocSpace(mWritten + count);
  mWritten += count;
  return true;
}

bool StringWriter::Write(std::string_view data) {
  requireOpen();
  allocSpace(mWritten + data.size());
  // allocSpace has made the buffer at least mWritten plus the data size long, so the copy stays
  // inside it.
  std::copy(data.begin(), data.end(), mBuffer.begin() + static_cast<std::ptrdiff_t>(mWritten));
  mWritten += data.size();
  return true;
}

void StringWriter::PreAllocate(std::uint64_t size) {
  requireOpen();
  // The buffer is never shrunk here; a smaller size leaves it as it is.
  if (mBuffer.size() < size) {
    resizeBuffer(size);
  }
}

void StringWriter::requireOpen() const {
  if (!mOpened) {
    throw RuntimeError("string writer used before Open");
  }
}

void StringWriter::allocSpace(std::uint64_t needed) {
  const std::uint64_t size = mBuffer.size();
  if (size < needed) {
    // From an empty buffer needing 10 bytes, the new size is kMinimumGrowth; from 200000 needing
    // 200001, it is 300000.
    resizeBuffer(std::max(needed, size + std::max(size / 2, kMinimumGrowth)));
  }
}

void StringWriter::resizeBuffer(std::uint64_t size) {
  const auto outOfMemory = [size] {
    return OutOfMemoryError("no memory for a buffer of " + std::to_string(size) + " bytes");
  };
  // Checking max_size first makes an oversized request raise OutOfMemoryError and keeps the cast
  // to size_t from cutting the size.
  if (size > mBuffer.max_size()) {
    throw outOfMemory();
  }
  try {
    mBuffer.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    throw outOfMemory();
  }
}

}  // namespace velmar
