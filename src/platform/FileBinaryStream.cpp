// The byte stream over a file: opening, pread/pwrite at offsets, resizing and closing the descriptor.
#include "platform/FileBinaryStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "platform/WriteFaultInjection.h"

namespace velmar {

FileBinaryStream::FileBinaryStream(FileDescriptor fd, std::uint64_t length, bool writeable)
    : BinaryStream(length, writeable), mFd(std::move(fd)) {}

FileBinaryStream::~FileBinaryStream() { Close(); }

std::unique_ptr<BinaryStream> FileBinaryStream::Open(const std::string& path, bool writeable,
                                                     int* errorCode) {
  return openPath(path, writeable ? O_RDWR : O_RDONLY, errorCode);
}

std::unique_ptr<BinaryStream> FileBinaryStream::Create(const std::string& path, bool overwrite,
                                                       int* errorCode) {
  FileDescriptor fd = openDescriptor(path, O_RDWR | O_CREAT | (overwrite ? O_TRUNC : O_EXCL), errorCode);
  if (!fd.valid()) return nullptr;
  // A created file is empty and no folder (open refuses O_CREAT on a folder),
  // so it needs no fstat: extraction creates files by the hundred thousand.
  return std::unique_ptr<BinaryStream>(new FileBinaryStream(std::move(fd), 0, true));
}

FileDescriptor FileBinaryStream::openDescriptor(const std::string& path, int flags, int* errorCode) {
  FileDescriptor fd(path.empty() ? -1 : ::open(path.c_str(), flags | O_CLOEXEC, 0666));
  const int error = path.empty() ? ENOENT : errno;
  if (errorCode != nullptr) *errorCode = fd.valid() ? 0 : error;
  return fd;
}

std::unique_ptr<BinaryStream> FileBinaryStream::openPath(const std::string& path, int flags,
                                                         int* errorCode) {
  FileDescriptor fd = openDescriptor(path, flags, errorCode);
  if (!fd.valid()) return nullptr;
  const auto failed = [errorCode](int error) {
    if (errorCode != nullptr) *errorCode = error;
    return nullptr;
  };
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return failed(errno);
  // open() accepts a folder for reading; a stream over one is useless.
  if (S_ISDIR(status.st_mode)) return failed(EISDIR);
  const bool writeable = (flags & O_ACCMODE) == O_RDWR;
  return std::unique_ptr<BinaryStream>(
      new FileBinaryStream(std::move(fd), static_cast<std::uint64_t>(status.st_size), writeable));
}

std::int64_t FileBinaryStream::readAt(std::uint64_t offset, char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got =
        ::pread(mFd.get(), bytes + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

bool FileBinaryStream::writeAt(std::uint64_t offset, const char* bytes, std::size_t count) {
  if (!WriteFaultInjection::Allow()) return false;
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put =
        ::pwrite(mFd.get(), bytes + done, count - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool FileBinaryStream::resize(std::uint64_t length) {
  // ext4 writes a file back on close once it was truncated to zero
  // (auto_da_alloc), a stall of a tenth of a second per 500 MB written after
  // it: a truncation that changes nothing is left out.
  struct stat status {};
  if (::fstat(mFd.get(), &status) == 0 && static_cast<std::uint64_t>(status.st_size) == length) return true;
  if (!WriteFaultInjection::Allow()) return false;
  return ::ftruncate(mFd.get(), static_cast<off_t>(length)) == 0;
}

bool FileBinaryStream::release() { return mFd.close(); }

std::optional<std::uint64_t> FileBinaryStream::storedLength() const {
  struct stat status {};
  if (::fstat(mFd.get(), &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace velmar
