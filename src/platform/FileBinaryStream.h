#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/BinaryStream.h"
#include "platform/FileDescriptor.h"

namespace velmar {

// A BinaryStream over a file descriptor, read and written with pread/pwrite
// through a 64 KiB window.
class FileBinaryStream : public BinaryStream {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  // nullptr with *errorCode = errno when the file cannot be opened or is a folder.
  static std::unique_ptr<BinaryStream> Open(const std::string& path, bool writeable,
                                            int* errorCode);
  static std::unique_ptr<BinaryStream> Create(const std::string& path, bool overwrite,
                                              int* errorCode);

  ~FileBinaryStream() override;

 protected:
  std::int64_t readAt(std::uint64_t offset, char* bytes, std::size_t count) override;
  bool writeAt(std::uint64_t offset, const char* bytes, std::size_t count) override;
  bool resize(std::uint64_t length) override;
  bool release() override;
  std::size_t bufferCapacity() const override { return kBufferSize; }
  std::optional<std::uint64_t> storedLength() const override;

 private:
  FileBinaryStream(FileDescriptor fd, std::uint64_t length, bool writeable);
  // Sets *errorCode to 0 or errno.
  static FileDescriptor openDescriptor(const std::string& path, int flags, int* errorCode);
  static std::unique_ptr<BinaryStream> openPath(const std::string& path, int flags, int* errorCode);

  FileDescriptor mFd;
};

}  // namespace velmar
