// Keeping the directory an archive last had on disk, and writing it back after a failed write.
#include "zip/write/SavedDirectory.h"

#include "platform/BinaryStream.h"

namespace velmar {

void SavedDirectory::Commit(std::uint64_t start, std::uint64_t length) {
  mKnown = start <= length;
  mStart = start;
  mLength = length;
  mBytes.reset();
}

void SavedDirectory::Forget() {
  mKnown = false;
  mBytes.reset();
}

bool SavedDirectory::Preserve(BinaryStream& stream) {
  if (!mKnown || mBytes) return true;
  const auto size = static_cast<std::size_t>(mLength - mStart);
  stream.SetPosition(mStart);
  std::string bytes = stream.Read(size);
  if (bytes.size() != size) return false;
  mBytes = std::move(bytes);
  return true;
}

// The bytes go back where they were, inside the file's old length, so
// putting them back needs no new space on a full disk.
bool SavedDirectory::Restore(BinaryStream& stream) {
  if (!mKnown) return false;
  if (!mBytes && !Preserve(stream)) return false;
  if (stillInPlace(stream)) return true;
  stream.ClearWriteError();
  stream.SetPosition(mStart);
  stream.Write(*mBytes);
  stream.Flush();
  stream.SetLength(mLength);
  return stream.WriteError() == 0 && stream.Length() == mLength;
}


// A write refused from the first byte on (a write-protected file) changed
// nothing, and writing the same bytes again would only be refused as well.
bool SavedDirectory::stillInPlace(BinaryStream& stream) const {
  if (stream.Length() != mLength) return false;
  stream.SetPosition(mStart);
  return stream.Read(mBytes->size()) == *mBytes;
}

}  // namespace velmar
