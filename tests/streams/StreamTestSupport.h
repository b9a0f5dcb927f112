/*
 * Shared helpers for the stream tests. errorOf reads a stream's recorded error through
 * GetErrorDescription so tests can compare it with kNoError. TempFolderTest makes a unique folder
 * per test with mkdtemp in SetUp and builds paths and files inside it. lockFile sets the Linux
 * immutable flag and remembers the path. TearDown clears that flag on every remembered path before
 * removing the folder, since immutable entries cannot be deleted.
 */
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace velmar::test {

// A stream's recorded error as (code, message).
template <typename Stream>
std::pair<std::int32_t, std::string> errorOf(const Stream& stream) {
  std::int32_t code = 0;
  std::string message;
  // Zero and empty are kept if the stream leaves the outputs untouched.
  stream.GetErrorDescription(code, message);
  return {code, message};
}

inline const std::pair<std::int32_t, std::string> kNoError{0, ""};

// A fresh folder under /tmp per test; removed afterwards, immutable flags
// set through it cleared first.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/velmar-streams-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so the string's own buffer is passed and then holds
    // the created folder's name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    mRoot = pattern;
  }

  void TearDown() override {
    for (const std::string& path : mImmutable) {
      setImmutable(path, false);
    }
    std::filesystem::remove_all(mRoot);
  }

  std::string path(const std::string& name) const { return mRoot + "/" + name; }

  std::string makeFile(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the path is returned. An existing file is overwritten.
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

  static std::string contents(const std::string& filePath) {
    std::ifstream in(filePath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static std::uintmax_t sizeOf(const std::string& filePath) {
    return std::filesystem::file_size(filePath);
  }

  void lockFile(const std::string& filePath) {
    // The path is recorded before the flag is set, so TearDown tries to clear it even if setting
    // failed.
    mImmutable.push_back(filePath);
    ASSERT_TRUE(setImmutable(filePath, true));
  }

 private:
  static bool setImmutable(const std::string& filePath, bool on) {
    const int fd = open(filePath.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
      return false;
    }
    int flags = 0;
    // The flags are read first so only the immutable bit changes. If reading fails, nothing is set
    // and false is returned.
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
  }

  std::string mRoot;
  std::vector<std::string> mImmutable;
};

}  // namespace velmar::test
