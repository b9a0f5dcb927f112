// velmar-zip on a file system that runs full: the archive stays as it was.
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/NoiseBytes.h"
#include "support/ZipFixture.h"
#include "tools/CliTestSupport.h"

namespace velmar::cli::test {
namespace {

class FullDiskTest : public SandboxTest {
 protected:
  // Mounting usually needs privileges. Where the mount fails, the test is skipped rather than
  // failed, and mMounted stays false so TearDown does not unmount.
  void SetUp() override {
    SandboxTest::SetUp();
    makeFolder("disk");
    // The 1 MiB limit is half the size of the 2 MiB big.bin written later, so adding that file
    // must run out of space.
    if (::mount("tmpfs", path("disk").c_str(), "tmpfs", 0, "size=1m") != 0) {
      GTEST_SKIP() << "a 1 MiB tmpfs cannot be mounted here (" << std::strerror(errno) << ")";
    }
    mMounted = true;
  }

  // The tmpfs is unmounted before the base class removes the sandbox folder that holds the mount
  // point.
  void TearDown() override {
    if (mMounted) ::umount(path("disk").c_str());
    SandboxTest::TearDown();
  }

  // Takes the last free block of the small disk.
  void fillDisk() const {
    std::ofstream filler(path("disk/filler"), std::ios::binary);
    const std::string block(4096, 'f');
    // Writes 4096-byte blocks until a write or a flush fails. Flushing each block makes the full
    // disk show up at the block that does not fit, not later when the stream closes.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }

  bool mMounted = false;
};

TEST_F(FullDiskTest, ACommandThatRunsOutOfSpaceLeavesTheArchiveAsItWas) {
  struct Case {
    const char* name;
    bool fillFirst;
    std::vector<std::string> args;
  };
  // big.bin lies in the sandbox root, outside the small disk, so only the archive's writes land on
  // the tmpfs.
  writeFile("big.bin", velmar::testing::noiseBytes(2 * 1024 * 1024));
  const std::vector<Case> cases = {
      {"adding a file larger than the disk", false, {"add", "disk/a.zip", "big.bin"}},
      {"a comment on a full disk", true, {"comment", "disk/a.zip", std::string(9000, 'c')}},
  };
  velmar::testing::ZipFixture fixture;
  fixture.add("kept.txt", "kept through everything").add("also.txt", "and this one", 0);
  const std::string original = fixture.bytes();
  // Each case starts from the same archive bytes. The comment case fills the disk first, so even a
  // write of a few kilobytes fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string zip = writeFile("disk/a.zip", original);
    if (c.fillFirst) fillDisk();
    const ProcessResult result = runVelmarZip(c.args, mRoot);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << result.err;
    // The archive must be byte for byte what it was before the command, and unzip must still test
    // it without errors.
    EXPECT_EQ(readFile(zip), original);
    const ProcessResult tested = runProcess({"unzip", "-tq", zip});
    EXPECT_EQ(tested.exitCode, 0) << tested.out;
    // The filler is removed after every case so the next case has space again. In the first case
    // no filler exists, and std::remove only returns an error, which is ignored.
    std::remove(path("disk/filler").c_str());
  }
}

}  // namespace
}  // namespace velmar::cli::test
