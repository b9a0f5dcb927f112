// A write that fails at any point leaves the archive as it was, or at least whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "support/FolderItemTestSupport.h"
#include "platform/WriteFaultInjection.h"
#include "support/NoiseBytes.h"
#include "support/ZipArchiveTestSupport.h"
#include "support/ZipFixture.h"
#include "support/ZipPeerChecks.h"
#include "zip/ZipArchive.h"

namespace velmar {
namespace {

namespace fx = velmar::testing;

// What a test case promises about the file after one injected write failure.
enum class AfterFailure {
  kSameBytes,        // the archive is byte for byte what it was
  kEveryMemberWhole  // members moved already; every member is still there and intact
};

// One change to try, with the name shown in traces.
struct Case {
  const char* name;
  // Changes the opened archive; the archive is closed afterwards.
  std::function<bool(ZipArchive&, const std::string& scratch)> change;
  AfterFailure after;
};

class ZipWriteFailureTest : public test::ScratchFolderTest {
 protected:
  void TearDown() override {
    // `Disarm` also runs here because an `ASSERT` inside the loop leaves the test before the
    // `Disarm` that follows `Arm`.
    WriteFaultInjection::Disarm();
    test::ScratchFolderTest::TearDown();
  }

  // Stored and deflated members over several stream windows, and a comment.
  static std::map<std::string, std::string> originalMembers() {
    // Sizes are 150000, 90000 and 70000 bytes.
    return {{"first.bin", fx::noiseBytes(150000)},
            {"second.txt", std::string(90000, 'a')},
            {"third.bin", fx::noiseBytes(70000)}};
  }

  static std::string originalArchive() {
    fx::ZipFixture fixture;
    // Members ending in `.bin` are stored (method 0) and the others deflated (8). The map is
    // sorted by name, so `first.bin` becomes entry 1 and `second.txt` entry 2.
    for (const auto& [name, bytes] : originalMembers()) fixture.add(name, bytes, name.ends_with(".bin") ? 0 : 8);
    fixture.setComment("as it was");
    return fixture.bytes();
  }

  // Opens the archive, makes the change and closes it; false when anything failed.
  static bool changeAndClose(const std::string& file, const Case& c, const std::string& scratch,
                             std::string& message) {
    ZipArchive archive;
    if (!archive.Open(FolderItem(file), true)) {
      message = archive.ErrorMessage();
      return false;
    }
    // The change's error takes precedence over the close's. `Close` runs even after a failed
    // change.
    const bool changed = c.change(archive, scratch);
    if (!changed) message = archive.ErrorMessage();
    const bool closed = archive.Close();
    if (changed && !closed) message = archive.ErrorMessage();
    return changed && closed;
  }
};

TEST_F(ZipWriteFailureTest, AFailureAtAnyWriteLeavesTheArchiveWhole) {
  const std::string added = makeFile("added.bin", fx::noiseBytes(200000));
  // Builds a change that adds the same file, compressed or stored; it succeeds when the add
  // returns a positive index.
  const auto addFile = [added](bool compress) {
    return [added, compress](ZipArchive& archive, const std::string&) {
      return archive.AddItemToRoot(FolderItem(added), ZipArchive::kMacModePlain, compress) > 0;
    };
  };
  const std::vector<Case> cases = {
      {"add, deflated", addFile(true), AfterFailure::kSameBytes},
      {"add, stored", addFile(false), AfterFailure::kSameBytes},
      {"comment",
       [](ZipArchive& archive, const std::string&) {
         archive.SetComment(std::string(3000, 'c'));
         return true;
       },
       AfterFailure::kSameBytes},
      {"remove",
       [](ZipArchive& archive, const std::string&) { return archive.RemoveEntry(2); },
       AfterFailure::kSameBytes},
      {"remove and compact",
       [](ZipArchive& archive, const std::string&) { return archive.RemoveEntry(1) && archive.Compact(); },
       AfterFailure::kEveryMemberWhole},
  };
  const std::string original = originalArchive();
  const std::string file = path("archive.zip");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeFile("archive.zip", original);
    std::string message;
    // A clean run in counting mode finds how many writes the change makes, so each one can be
    // failed in turn.
    WriteFaultInjection::Count();
    ASSERT_TRUE(changeAndClose(file, c, path(""), message)) << message;
    const std::uint64_t calls = WriteFaultInjection::Calls();
    ASSERT_GT(calls, 1u);
    // The file after a successful change, which a run that still succeeds must reproduce.
    const std::string changed = contents(file);

    // Each pass restores the original file and fails only write number `failing`, once, with
    // `ENOSPC`.
    for (std::uint64_t failing = 1; failing <= calls; ++failing) {
      SCOPED_TRACE("failing write " + std::to_string(failing) + " of " + std::to_string(calls));
      makeFile("archive.zip", original);
      WriteFaultInjection::Arm(failing, ENOSPC, WriteFaultInjection::Duration::kOnce);
      const bool succeeded = changeAndClose(file, c, path(""), message);
      // Disarmed before the checks so that their own file work runs without injected failures.
      WriteFaultInjection::Disarm();
      // These changes must fail with the device error and leave the file byte for byte as it was.
      if (c.after == AfterFailure::kSameBytes) {
        EXPECT_FALSE(succeeded);
        EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
        EXPECT_EQ(contents(file), original);
        continue;
      }
      // A second try at the directory may get through; then the change is complete.
      if (succeeded) {
        EXPECT_EQ(contents(file), changed);
        continue;
      }
      EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
      // The compaction stopped part-way, but peers must still read every remaining member intact,
      // and no others.
      fx::expectPeersAccept(file);
      auto expected = originalMembers();
      expected.erase("first.bin");
      for (const auto& [name, bytes] : expected) EXPECT_EQ(fx::peerRead(file, name), bytes) << name;
      EXPECT_EQ(fx::peerNames(file).size(), expected.size());
    }
  }
}

// The archive takes the failed member back and stays open for more.
TEST_F(ZipWriteFailureTest, AnArchiveGoesOnAfterAFailedAdd) {
  const std::string file = makeFile("archive.zip", originalArchive());
  const std::string big = makeFile("big.bin", fx::noiseBytes(100000));
  const std::string small = makeFile("small.txt", "small");
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(FolderItem(file), true));
  // The second write during the add of the stored 100000-byte file fails with `EIO`.
  WriteFaultInjection::Arm(2, EIO, WriteFaultInjection::Duration::kOnce);
  EXPECT_EQ(archive.AddItemToRoot(FolderItem(big), ZipArchive::kMacModePlain, false), ZipArchive::kAddFailed);
  WriteFaultInjection::Disarm();
  EXPECT_EQ(archive.ErrorMessage(), "Write error: Input/output error; the item was not added");
  // The failed member is not counted, so the next add gets index 4.
  EXPECT_EQ(archive.EntryCount(), 3);
  EXPECT_EQ(archive.AddItemToRoot(FolderItem(small), ZipArchive::kMacModePlain, true), 4);
  ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();
  fx::expectPeersAccept(file);
  EXPECT_EQ(fx::peerRead(file, "small.txt"), "small");
  EXPECT_EQ(fx::peerNames(file).size(), 4u);
}

// When the directory of the added members cannot be written, the one the
// file had goes back, and the archive takes no more changes.
TEST_F(ZipWriteFailureTest, AFailedDirectoryPutsTheSavedOneBack) {
  const std::string original = originalArchive();
  const std::string file = makeFile("archive.zip", original);
  const std::string added = makeFile("added.txt", "added");
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(FolderItem(file), true));
  ASSERT_EQ(archive.AddItemToRoot(FolderItem(added), ZipArchive::kMacModePlain, true), 4);
  // The first write of the flush, when the directory is written, fails.
  WriteFaultInjection::Arm(1, ENOSPC, WriteFaultInjection::Duration::kOnce);
  EXPECT_FALSE(archive.Flush());
  WriteFaultInjection::Disarm();
  EXPECT_EQ(archive.ErrorMessage(),
            "Writing the archive directory failed: No space left on device; the archive was put back as it was "
            "last saved, without the members added since");
  // After the directory is restored, the archive refuses further changes, yet `Close` succeeds and
  // the file equals the original.
  EXPECT_FALSE(archive.IsWritable());
  EXPECT_TRUE(archive.Close());
  EXPECT_EQ(contents(file), original);
}

}  // namespace
}  // namespace velmar
