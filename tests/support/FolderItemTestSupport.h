#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velmar::test {

// Reads or changes the immutable flag directly, so tests do not check the
// code under test with itself.
inline bool immutableFlag(const std::string& path, bool* set = nullptr) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok && set != nullptr) {
    flags = *set ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok && (flags & FS_IMMUTABLE_FL) != 0;
}

// A fresh folder under /tmp per test, removed afterwards; every immutable
// flag a test sets through lock() or locks by other means is cleared first.
class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/velmar-platform-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    mRoot = pattern;
  }

  void TearDown() override {
    bool off = false;
    for (auto it = std::filesystem::recursive_directory_iterator(mRoot);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      if (!it->is_symlink()) immutableFlag(it->path(), &off);
    }
    immutableFlag(mRoot, &off);
    std::filesystem::remove_all(mRoot);
  }

  std::string path(const std::string& relative) const { return mRoot + "/" + relative; }

  std::string makeFile(const std::string& relative, const std::string& bytes = "data") const {
    std::ofstream(path(relative), std::ios::binary) << bytes;
    return path(relative);
  }

  std::string makeFolder(const std::string& relative) const {
    std::filesystem::create_directories(path(relative));
    return path(relative);
  }

  static std::string contents(const std::string& filePath) {
    std::ifstream in(filePath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static bool exists(const std::string& filePath) {
    return std::filesystem::exists(std::filesystem::symlink_status(filePath));
  }

  static void lock(const std::string& filePath) {
    bool on = true;
    ASSERT_TRUE(immutableFlag(filePath, &on)) << filePath;
  }

  std::string mRoot;
};

}  // namespace velmar::test
