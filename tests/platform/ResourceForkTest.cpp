// Tests of the resource fork: opening, writing with a gap, reading to the end, storing on close, misuse.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Exceptions.h"
#include "platform/FolderItem.h"
#include "support/FolderItemTestSupport.h"
#include "platform/ResourceFork.h"

namespace velmar {
namespace {

// Every test gets a file whose data fork holds "data fork"; open wraps ResourceFork::Open and
// expects kNoError.
class ResourceForkTest : public test::ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    mFile = FolderItem(makeFile("file", "data fork"));
  }

  std::unique_ptr<ResourceFork> open(bool writeable) {
    int result = 1;
    std::unique_ptr<ResourceFork> fork = ResourceFork::Open(mFile, writeable, result);
    EXPECT_EQ(result, ResourceFork::kNoError);
    return fork;
  }

  // Reads up to 1 MiB from a fresh read-only fork, which is far more than any fork these tests
  // write.
  std::string readAll() {
    std::unique_ptr<ResourceFork> fork = open(false);
    std::string bytes;
    if (fork) {
      EXPECT_EQ(fork->Read(1 << 20, bytes), ResourceFork::kNoError);
    }
    return bytes;
  }

  bool sidecarExists() const { return exists(path("._file")); }

  FolderItem mFile;
};

// A missing item and a folder both give kFileNotFound. A sidecar that is not AppleDouble gives
// kIoError for either mode. On a locked file only opening for write fails, with kWritePermission.
TEST_F(ResourceForkTest, OpenFailures) {
  makeFolder("folder");
  makeFile("damaged");
  makeFile("._damaged", "not AppleDouble at all, just text");
  struct Case {
    const char* name;
    bool writeable;
    int result;
  };
  const Case cases[] = {
      {"missing", false, ResourceFork::kFileNotFound},
      {"folder", false, ResourceFork::kFileNotFound},
      {"damaged", false, ResourceFork::kIoError},
      {"damaged", true, ResourceFork::kIoError},
  };
  for (const Case& c : cases) {
    int result = 0;
    EXPECT_EQ(ResourceFork::Open(FolderItem(path(c.name)), c.writeable, result), nullptr) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
  }

  lock(mFile.AbsolutePath());
  int result = 0;
  EXPECT_EQ(ResourceFork::Open(mFile, true, result), nullptr);
  EXPECT_EQ(result, ResourceFork::kWritePermission);
  EXPECT_NE(ResourceFork::Open(mFile, false, result), nullptr)
      << "reading a locked file's fork is fine";
}

// Trace: "abc" fills 0 to 2, and moving to 6 leaves Length at 3. "z" at 6 makes it 7 with position
// 7. "B" then overwrites index 1, so the gap reads back as zeros: "aBc\0\0\0z".
TEST_F(ResourceForkTest, WritesWithAGapAndReadsBack) {
  {
    std::unique_ptr<ResourceFork> fork = open(true);
    ASSERT_NE(fork, nullptr);
    EXPECT_EQ(fork->Length(), 0u) << "a file without a sidecar has an empty fork";
    EXPECT_EQ(fork->Write("abc"), ResourceFork::kNoError);
    EXPECT_EQ(fork->SetPosition(6), ResourceFork::kNoError) << "a writer may go past the end";
    EXPECT_EQ(fork->Length(), 3u);
    EXPECT_EQ(fork->Write("z"), ResourceFork::kNoError);
    EXPECT_EQ(fork->Position(), 7u);
    EXPECT_EQ(fork->SetPosition(1), ResourceFork::kNoError);
    EXPECT_EQ(fork->Write("B"), ResourceFork::kNoError);
    EXPECT_EQ(fork->Close(), ResourceFork::kNoError);
  }
  EXPECT_TRUE(sidecarExists());
  EXPECT_EQ(readAll(), std::string("aBc\0\0\0z", 7));
  // Only the sidecar changes; the data fork keeps its bytes.
  EXPECT_EQ(contents(mFile.AbsolutePath()), "data fork");
}

TEST_F(ResourceForkTest, ReadingStopsAtTheEndWithoutError) {
  {
    std::unique_ptr<ResourceFork> fork = open(true);
    ASSERT_NE(fork, nullptr);
    fork->Write("12345");
  }  // stored by the destructor
  std::unique_ptr<ResourceFork> fork = open(false);
  ASSERT_NE(fork, nullptr);
  std::string bytes;
  // Read returns what is left when fewer bytes remain, and an empty string at the end, all without
  // error.
  EXPECT_EQ(fork->Read(3, bytes), ResourceFork::kNoError);
  EXPECT_EQ(bytes, "123");
  EXPECT_EQ(fork->Read(10, bytes), ResourceFork::kNoError);
  EXPECT_EQ(bytes, "45");
  EXPECT_EQ(fork->Read(10, bytes), ResourceFork::kNoError);
  EXPECT_EQ(bytes, "");

  // A reader can't move past the end: it gets kEndOfFile, and the position stays at the end, 5.
  // Write and SetLength on a reader give kWritePermission.
  EXPECT_EQ(fork->SetPosition(9), ResourceFork::kEndOfFile) << "a reader stops at the end";
  EXPECT_EQ(fork->Position(), 5u);
  EXPECT_EQ(fork->Write("x"), ResourceFork::kWritePermission);
  EXPECT_EQ(fork->SetLength(0), ResourceFork::kWritePermission);
  EXPECT_EQ(fork->Close(), ResourceFork::kNoError);
  EXPECT_EQ(readAll(), "12345");
}

TEST_F(ResourceForkTest, CloseKeepsTheOtherMetadataAndDropsAnEmptySidecar) {
  std::unique_ptr<ResourceFork> fork = open(true);
  ASSERT_NE(fork, nullptr);
  fork->Write("resource");
  // Close must merge the fork into the sidecar as it is now, so a type set while the fork was open
  // survives.
  ASSERT_TRUE(mFile.SetMacType("TEXT")) << "changed while the fork is open";
  EXPECT_EQ(fork->Close(), ResourceFork::kNoError);
  EXPECT_EQ(mFile.MacType(), "TEXT");
  EXPECT_EQ(readAll(), "resource");

  fork = open(true);
  ASSERT_NE(fork, nullptr);
  // An empty fork keeps the sidecar while the type still needs it; clearing the type then removes
  // it.
  fork->SetLength(0);
  EXPECT_EQ(fork->Close(), ResourceFork::kNoError);
  EXPECT_TRUE(sidecarExists()) << "the type still needs it";
  EXPECT_EQ(mFile.MacType(), "TEXT");

  ASSERT_TRUE(mFile.SetMacType(std::string(4, '\0')));
  EXPECT_FALSE(sidecarExists());
}

// A fork that is opened for write but only read stores nothing, so no sidecar appears.
TEST_F(ResourceForkTest, AnUnchangedForkWritesNothing) {
  std::unique_ptr<ResourceFork> fork = open(true);
  ASSERT_NE(fork, nullptr);
  std::string bytes;
  fork->Read(10, bytes);
  EXPECT_EQ(fork->Close(), ResourceFork::kNoError);
  EXPECT_FALSE(sidecarExists());
}

TEST_F(ResourceForkTest, CloseReportsAFailedStore) {
  std::unique_ptr<ResourceFork> fork = open(true);
  ASSERT_NE(fork, nullptr);
  fork->Write("resource");
  // Close reports the failed store as kWritePermission, and no sidecar is left.
  lock(mRoot);  // no sidecar can be created beside the file now
  EXPECT_EQ(fork->Close(), ResourceFork::kWritePermission);
  EXPECT_FALSE(sidecarExists());
}

TEST_F(ResourceForkTest, UseAfterCloseIsMisuse) {
  std::unique_ptr<ResourceFork> fork = open(true);
  ASSERT_NE(fork, nullptr);
  // A second Close is harmless, but any other call after Close throws RuntimeError.
  EXPECT_EQ(fork->Close(), ResourceFork::kNoError);
  EXPECT_EQ(fork->Close(), ResourceFork::kNoError);
  std::string bytes;
  EXPECT_THROW(fork->Read(1, bytes), RuntimeError);
  EXPECT_THROW(fork->Write("x"), RuntimeError);
  EXPECT_THROW(fork->Length(), RuntimeError);
}

}  // namespace
}  // namespace velmar
