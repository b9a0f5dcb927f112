#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

namespace velmar {

// Owns a POSIX file descriptor and closes it on destruction, keeping errno
// intact so a failure reported just before the close survives it.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : mFd(fd) {}
  ~FileDescriptor() {
    int savedErrno = errno;
    close();
    errno = savedErrno;
  }
  FileDescriptor(FileDescriptor&& other) noexcept : mFd(std::exchange(other.mFd, -1)) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return mFd; }
  bool valid() const { return mFd >= 0; }

  // Closes now; false (errno set) when the close reported a failure.
  bool close() {
    int fd = std::exchange(mFd, -1);
    return fd < 0 || ::close(fd) == 0;
  }

  // Appends everything up to the end of the file; false with errno set.
  bool readAll(std::string& bytes) {
    char buffer[65536];
    for (;;) {
      ssize_t got = ::read(mFd, buffer, sizeof buffer);
      if (got == 0) return true;
      if (got < 0 && errno != EINTR) return false;
      if (got > 0) bytes.append(buffer, static_cast<std::size_t>(got));
    }
  }

  // Writes all bytes, however many calls that takes; false with errno set.
  bool writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t put = ::write(mFd, bytes.data(), bytes.size());
      if (put < 0 && errno != EINTR) return false;
      if (put > 0) bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
  }

 private:
  int mFd;
};

}  // namespace velmar
