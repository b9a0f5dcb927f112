// The input stream over a symbolic link's target path.
#include "streams/SymlinkReader.h"

#include <unistd.h>

#include <utility>

#include "platform/Exceptions.h"

namespace velmar {

namespace {
constexpr std::size_t kTargetBufferSize = 2048;
}

SymlinkReader::SymlinkReader(OrvoFolderItem link) : f(std::move(link)) {}

SymlinkReader::~SymlinkReader() {
  Close();
}

void SymlinkReader::ClearError() {
  error = false;
}

void SymlinkReader::Close() {
  mOpened = false;
  // Swapping with an empty string frees the memory, which clearing alone would keep.
  std::string().swap(mSymlinkData);
}

bool SymlinkReader::Eof() const {
  return !mOpened || mReadOfs >= mSymlinkData.size();
}

void SymlinkReader::GetErrorDescription(std::int32_t& code, std::string& message) const {
  code = error ? -1 : 0;
  message = error ? "open or read error" : "";
}

bool SymlinkReader::HadError() const {
  return error;
}

bool SymlinkReader::Open() {
  if (mOpened) {
    return true;
  }
  char buffer[kTargetBufferSize];
  // readlink adds no terminating null byte, so the returned count, not the buffer, marks where the
  // target ends.
  const ssize_t size = readlink(f.UnixPath().c_str(), buffer, sizeof buffer);
  if (size >= 0) {
    mSymlinkData.assign(buffer, static_cast<std::size_t>(size));
    mReadOfs = 0;
    mOpened = true;
  }
  // On a successful open the error is cleared; a failed open records one.
  error = !mOpened;
  return mOpened;
}

std::string SymlinkReader::Read(std::int32_t count) {
  requireOpen();
  // A count of zero or below returns nothing and leaves the offset where it is.
  if (count <= 0 || mReadOfs >= mSymlinkData.size()) {
    return {};
  }
  // substr stops at what is left: with 10 bytes remaining and count 50, only 10 come back.
  std::string bytes = mSymlinkData.substr(mReadOfs, static_cast<std::size_t>(count));
  mReadOfs += bytes.size();
  return bytes;
}

bool SymlinkReader::Skip(std::uint64_t count) {
  requireOpen();
  // Read and Skip never move mReadOfs past the size, so this subtraction cannot wrap; with size
  // 12, offset 10 and count 3, Skip returns false.
  if (count > mSymlinkData.size() - mReadOfs) {
    return false;
  }
  mReadOfs += static_cast<std::size_t>(count);
  return true;
}

void SymlinkReader::requireOpen() const {
  if (!mOpened) {
    throw RuntimeError("link reader used before a successful Open");
  }
}

}  // namespace velmar
