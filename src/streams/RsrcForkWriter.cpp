// The output stream into a file's resource fork, replacing what it held.
#include "streams/RsrcForkWriter.h"

#include <new>
#include <utility>

#include "platform/Exceptions.h"
#include "streams/OrvoFolderItem.h"

namespace velmar {

// The writer starts closed; nothing touches the fork until Open.
RsrcForkWriter::RsrcForkWriter(FolderItem file) : f(std::move(file)) {}

RsrcForkWriter::~RsrcForkWriter() {
  Close();
}

void RsrcForkWriter::ClearError() {
  errCode = 0;
}

bool RsrcForkWriter::Close() {
  // With nothing open, closed stays true, so a second Close reports only a recorded error.
  bool closed = true;
  if (refnum) {
    closed = refnum->Close() == ResourceFork::kNoError;
    // The fork is released even when its Close failed; that failure shows only in the return
    // value.
    refnum.reset();
  }
  return errCode == 0 && closed;
}

bool RsrcForkWriter::Flush() {
  // This class keeps no buffer of its own, so Flush only insists on an open fork and reports the
  // recorded error.
  openFork();
  return errCode == 0;
}

void RsrcForkWriter::GetErrorDescription(std::int32_t& code, std::string& message) const {
  code = errCode;
  message = errCode != 0 ? "open or write error" : "";
}

bool RsrcForkWriter::Open() {
  if (refnum) {
    return true;
  }
  errCode = 0;
  if (!OrvoFolderItem::FSRefOfFolderItem(f)) {
    return false;
  }
  int result = ResourceFork::kNoError;
  std::unique_ptr<ResourceFork> fork = ResourceFork::Open(f, true, result);
  if (fork) {
    // Cutting the fork to length 0 right after opening means none of its old content survives
    // beyond what is written.
    result = fork->SetLength(0);
  } else if (result == ResourceFork::kNoError) {
    // A null fork that came with no result code still records kIoError.
    result = ResourceFork::kIoError;
  }
  if (result != ResourceFork::kNoError) {
    errCode = result;
    return false;  // an opened fork closes as it goes
  }
  refnum = std::move(fork);
  return true;
}

bool RsrcForkWriter::Skip(std::uint64_t count) {
  ResourceFork& fork = openFork();
  if (errCode != 0) {
    return false;
  }
  // Only the position moves. At position 10 with count 4294967301, the low 32 bits give 5 and the
  // new position is 15.
  const int result = fork.SetPosition(fork.Position() + static_cast<std::uint32_t>(count));
  if (result != ResourceFork::kNoError) {
    errCode = result;
    return false;
  }
  return true;
}

bool RsrcForkWriter::Write(std::string_view data) {
  ResourceFork& fork = openFork();
  if (errCode != 0) {
    return false;
  }
  // The target position is taken before writing; at position 100 with 20 bytes it is 120, and a
  // fork that took fewer bytes falls short of it and records -1.
  const std::uint64_t expected = fork.Position() + data.size();
  int result = ResourceFork::kNoError;
  try {
    result = fork.Write(data);
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError("no memory for " + std::to_string(data.size()) + " bytes of resource fork");
  }
  if (result < 0 || fork.Position() != expected) {
    errCode = result < 0 ? result : -1;
    return false;
  }
  return true;
}

void RsrcForkWriter::PreAllocate(std::uint64_t /*size*/) {
  // The size is ignored; only the check for an open fork remains.
  openFork();
}

ResourceFork& RsrcForkWriter::openFork() const {
  if (!refnum) {
    throw RuntimeError("resource fork writer used before a successful Open");
  }
  return *refnum;
}

}  // namespace velmar
