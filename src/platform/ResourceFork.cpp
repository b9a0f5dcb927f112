// An open resource fork: held in memory, read and written like a Mac fork, stored in the sidecar on close.
#include "platform/ResourceFork.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/FolderItem.h"
#include "platform/MacMetadata.h"
#include "platform/MacMetadataStore.h"

namespace velmar {
namespace {

int resultOf(int error) {
  return error == EACCES || error == EPERM || error == EROFS ? ResourceFork::kWritePermission
                                                             : ResourceFork::kIoError;
}

}  // namespace

std::unique_ptr<ResourceFork> ResourceFork::Open(const FolderItem& file, bool writeable,
                                                 int& result) {
  if (!file.Exists() || file.IsFolder()) {
    result = kFileNotFound;
    return nullptr;
  }
  // The Finder lock keeps a fork from being written, as on the Mac.
  if (writeable && file.Locked()) {
    result = kWritePermission;
    return nullptr;
  }
  MacMetadataStore store(file.AbsolutePath());
  MacMetadata metadata;
  if (!store.Load(metadata)) {
    result = kIoError;
    return nullptr;
  }
  result = kNoError;
  return std::unique_ptr<ResourceFork>(
      new ResourceFork(file, writeable, std::move(metadata.resourceFork)));
}

ResourceFork::ResourceFork(const FolderItem& file, bool writeable, std::string bytes)
    : mFilePath(file.AbsolutePath()), mWriteable(writeable), mBytes(std::move(bytes)) {}

ResourceFork::~ResourceFork() { Close(); }

std::uint64_t ResourceFork::Length() const {
  requireOpen();
  return mBytes.size();
}

int ResourceFork::SetLength(std::uint64_t length) {
  requireOpen();
  if (!mWriteable) return kWritePermission;
  if (length > MacMetadataStore::kMaxResourceForkLength) return kIoError;
  mBytes.resize(length, '\0');
  mChanged = true;
  return kNoError;
}

std::uint64_t ResourceFork::Position() const {
  requireOpen();
  return mPosition;
}

int ResourceFork::SetPosition(std::uint64_t position) {
  requireOpen();
  // Only a writer may go beyond the end; its next write fills the gap with zeros.
  if (!mWriteable && position > mBytes.size()) {
    mPosition = mBytes.size();
    return kEndOfFile;
  }
  mPosition = position;
  return kNoError;
}

int ResourceFork::Read(std::size_t count, std::string& bytes) {
  requireOpen();
  bytes.clear();
  if (mPosition < mBytes.size()) {
    bytes = mBytes.substr(mPosition, count);
    mPosition += bytes.size();
  }
  return kNoError;
}

int ResourceFork::Write(std::string_view bytes) {
  requireOpen();
  if (!mWriteable) return kWritePermission;
  std::uint64_t end = mPosition + bytes.size();
  if (end > MacMetadataStore::kMaxResourceForkLength) return kIoError;
  if (end > mBytes.size()) mBytes.resize(end, '\0');
  std::copy(bytes.begin(), bytes.end(), mBytes.begin() + static_cast<std::ptrdiff_t>(mPosition));
  mPosition = end;
  mChanged = true;
  return kNoError;
}

int ResourceFork::Close() {
  if (!std::exchange(mOpen, false) || !mWriteable || !mChanged) return kNoError;
  if (!FolderItem(mFilePath).Exists()) return kFileNotFound;
  // Read again: type, creator or flags may have changed while the fork was open.
  MacMetadataStore store(mFilePath);
  MacMetadata metadata;
  if (!store.Load(metadata)) return kIoError;
  metadata.resourceFork = std::move(mBytes);
  return store.Store(metadata) ? kNoError : resultOf(store.LastErrorCode());
}

void ResourceFork::requireOpen() const {
  if (!mOpen) throw RuntimeError("resource fork used after Close");
}

}  // namespace velmar
