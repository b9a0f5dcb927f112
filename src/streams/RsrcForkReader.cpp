// The input stream over a file's resource fork, with the file system's result code in its errors.
#include "streams/RsrcForkReader.h"

#include <algorithm>
#include <utility>

#include "platform/Exceptions.h"
#include "streams/OrvoFolderItem.h"

namespace velmar {

RsrcForkReader::RsrcForkReader(FolderItem file) : f(std::move(file)) {}

RsrcForkReader::~RsrcForkReader() {
  Close();
}

void RsrcForkReader::ClearError() {
  errCode = 0;
}

// Closing a reader that is already closed does nothing, so the destructor can call this after an
// explicit Close; once refnum is reset, Eof reports true and Open can open the fork again.
void RsrcForkReader::Close() {
  if (refnum) {
    refnum->Close();
    refnum.reset();
  }
}

bool RsrcForkReader::Eof() const {
  // A closed reader counts as at its end whatever bytesRead holds; open with length 10 and
  // bytesRead 10, it is at the end too.
  return !refnum || bytesRead >= length;
}

void RsrcForkReader::GetErrorDescription(std::int32_t& code, std::string& message) const {
  code = errCode;
  message = errCode != 0 ? "open or read error (" + std::to_string(errCode) + ")" : "";
}

bool RsrcForkReader::HadError() const {
  return errCode != 0;
}

bool RsrcForkReader::Open() {
  if (refnum) {
    return true;
  }
  // The state is reset only when a fork is really opened, so a reopen after Close starts at byte 0
  // with no error recorded.
  errCode = 0;
  bytesRead = 0;
  length = 0;
  // The existence test uses lstat through FSRefOfFolderItem, so a dangling link passes it and the
  // fork open decides.
  if (!OrvoFolderItem::FSRefOfFolderItem(f)) {
    return false;
  }
  int result = ResourceFork::kNoError;
  std::unique_ptr<ResourceFork> fork = ResourceFork::Open(f, false, result);
  if (!fork) {
    // A null fork that came with no result code still records kIoError, so a failed open is never
    // left without an error.
    errCode = result != ResourceFork::kNoError ? result : ResourceFork::kIoError;
    return false;
  }
  // The length is taken once, here; Read and Skip clamp against this value and not against the
  // fork's current length.
  length = static_cast<std::int64_t>(fork->Length());
  refnum = std::move(fork);
  return true;
}

std::string RsrcForkReader::Read(std::int32_t count) {
  ResourceFork& fork = openFork();
  if (errCode != 0) {
    return {};
  }
  // With count 100, length 250 and bytesRead 200, wanted is 50; a count of zero or below gives
  // wanted below 1 and an empty result.
  const std::int64_t wanted = std::min<std::int64_t>(count, length - bytesRead);
  if (wanted < 1) {
    return {};
  }
  std::string bytes;
  const int result = fork.Read(static_cast<std::size_t>(wanted), bytes);
  // A short read records -1 and drops the partial bytes without advancing bytesRead.
  if (result < 0 || static_cast<std::int64_t>(bytes.size()) < wanted) {
    errCode = result < 0 ? result : -1;
    return {};
  }
  bytesRead += wanted;
  return bytes;
}

bool RsrcForkReader::Skip(std::uint64_t count) {
  ResourceFork& fork = openFork();
  if (errCode != 0) {
    return false;
  }
  const auto step = static_cast<std::uint32_t>(count);
  // With length 100, bytesRead 90 and count 20, 110 passes the end: the fork is placed at 100,
  // bytesRead becomes 100 and Skip returns false.
  if (bytesRead + step > length) {
    fork.SetPosition(static_cast<std::uint64_t>(length));
    bytesRead = length;
    return false;
  }
  bytesRead += step;
  // bytesRead is advanced before the seek, so it already counts the skipped bytes when SetPosition
  // fails.
  const int result = fork.SetPosition(static_cast<std::uint64_t>(bytesRead));
  if (result < 0) {
    errCode = result;
    return false;
  }
  return true;
}

ResourceFork& RsrcForkReader::openFork() const {
  if (!refnum) {
    throw RuntimeError("resource fork reader used before a successful Open");
  }
  return *refnum;
}

}  // namespace velmar
