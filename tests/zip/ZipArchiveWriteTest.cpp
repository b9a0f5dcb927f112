// Tests of writing the directory back: in place, byte for byte as zip wrote it, merged companions, failed writes.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/BinaryStream.h"
#include "platform/FolderItem.h"
#include "support/FolderItemTestSupport.h"
#include "platform/MemoryBlock.h"
#include "support/MacFixtures.h"
#include "support/ZipArchiveTestSupport.h"
#include "support/ZipFixture.h"
#include "support/ZipPeerChecks.h"
#include "zip/ZipArchive.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipEntry.h"
#include "zip/ZipEntryBuilder.h"
#include "zip/ZipExtraField.h"

namespace velmar {
namespace {

namespace fx = velmar::testing;

// The ErrorMessage expected when writing the directory throws.
constexpr char kWriteException[] = "Internal error (Exception in z_writeDirectory)";
// A lone 22-byte end-of-central-directory record: the signature, then zeros for every count, size,
// offset and comment length. This is what an archive with no members writes.
const std::string kEmptyArchive = std::string("PK\5\6") + std::string(18, '\0');
// Appended after the directory so a test can tell whether a write cuts the file at the new end.
const std::string kTrailingJunk = "left over from an earlier, longer directory";

// Members of every kind the directory records: deflated and stored data, a
// folder, extra fields, member and archive comments.
fx::ZipFixture mixedArchive() {
  fx::FixtureMember withExtra;
  withExtra.name = "docs/readme.txt";
  withExtra.data = "read me, read me, read me";
  // The same Unix extra field goes into both the local and the central header.
  withExtra.localExtra = fx::unixExtraField(1500000000, 1500000001);
  withExtra.centralExtra = fx::unixExtraField(1500000000, 1500000001);
  withExtra.comment = "member comment";
  fx::ZipFixture fixture;
  fixture.add("docs/", "", 0).add(withExtra).add("stored.bin", std::string(300, 's'), 0);
  fixture.setComment("archive comment");
  return fixture;
}

// A data member with its AppleDouble companion, in the order macOS writes
// them or with the companion first.
std::string withCompanion(bool companionFirst) {
  // The companion is built from default AppleDouble fields and stored as __MACOSX/._a.txt, the
  // name that pairs it with a.txt.
  const std::string companion = fx::appleDouble(fx::AppleDoubleFields{});
  fx::ZipFixture fixture;
  if (!companionFirst) fixture.add("a.txt", "the data fork");
  fixture.add("__MACOSX/", "", 0).add("__MACOSX/._a.txt", companion);
  if (companionFirst) fixture.add("a.txt", "the data fork");
  return fixture.bytes();
}

class ZipArchiveWriteTest : public test::ScratchFolderTest {
 protected:
  static void append(const std::string& file, const std::string& bytes) {
    // Appends in binary mode to the end of an existing file.
    std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
  }
};

TEST_F(ZipArchiveWriteTest, RewritesTheDirectoryInPlaceAndCutsWhatFollows) {
  const std::string bytes = mixedArchive().bytes();
  const std::string file = makeFile("mixed.zip", bytes + kTrailingJunk);
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(FolderItem(file), true));
  ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();
  // Opening for writing and closing rewrites the directory in its old place and truncates the
  // junk, so the file equals the fixture again.
  EXPECT_EQ(contents(file), bytes);
  fx::expectPeersAccept(file);
  EXPECT_EQ(fx::peerNames(file), (std::vector<std::string>{"docs/", "docs/readme.txt", "stored.bin"}));
}

TEST_F(ZipArchiveWriteTest, RewritesAnArchiveMadeByZipToTheSameBytes) {
  makeFolder("src/sub");
  makeFile("src/one.txt", std::string(5000, 'o'));
  makeFile("src/sub/two.txt", "two");
  const std::string file = path("peer.zip");
  // zip -r runs inside src so the archive holds relative names.
  const fx::ToolResult made = fx::runTool("cd '" + path("src") + "' && zip -qr '" + file + "' .");
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string original = contents(file);
  append(file, kTrailingJunk);

  ZipArchive archive;
  ASSERT_TRUE(archive.Open(FolderItem(file), true));
  ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();
  // The rewritten directory matches zip's byte for byte, and the appended junk is gone.
  EXPECT_EQ(contents(file), original);
  fx::expectPeersAccept(file);
}

TEST_F(ZipArchiveWriteTest, KeepsTheMembersMergedIntoTheirDataMember) {
  for (const bool companionFirst : {false, true}) {
    SCOPED_TRACE(companionFirst ? "companion first" : "data member first");
    const std::string bytes = withCompanion(companionFirst);
    const std::string file = makeFile("mac.zip", bytes);
    const std::vector<std::string> before = fx::peerNames(file);
    ASSERT_EQ(before.size(), 3u);

    ZipArchive archive;
    ASSERT_TRUE(archive.Open(FolderItem(file), true));
    // The companion and the __MACOSX folder fold into their data member, leaving one entry. Close
    // still writes all three records, so the peers see the same names as before.
    ASSERT_EQ(archive.EntryCount(), 1);
    ASSERT_TRUE(archive.UsesAppleDittoFormat());
    ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();

    EXPECT_EQ(fx::peerNames(file), before);
    fx::expectPeersAccept(file);
    // The merged records follow the list, which keeps macOS's order as it was.
    if (!companionFirst) {
      // Only in this order are the bytes unchanged. With the companion first, the records come out
      // in a different order, which the peers still accept.
      EXPECT_EQ(contents(file), bytes);
    }
    ZipArchive reopened;
    ASSERT_TRUE(reopened.Open(FolderItem(file), false));
    EXPECT_EQ(reopened.AllEntriesAsRawPaths(), std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(reopened.UsesAppleDittoFormat());
    EXPECT_FALSE(reopened.IsCorrupted());
  }
}

TEST_F(ZipArchiveWriteTest, AFailedWriteLeavesTheArchiveDirtyForALaterTry) {
  const std::string bytes = mixedArchive().bytes();
  const std::string file = makeFile("retry.zip", bytes + kTrailingJunk);
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(FolderItem(file), true));
  // Makes the file immutable so the next write fails with the operating system's error.
  lock(file);
  EXPECT_FALSE(archive.Flush());
  EXPECT_EQ(archive.ErrorMessage(), "Writing the archive directory failed: Operation not permitted");

  bool off = false;
  // Clears the flag again. The archive still holds its unwritten change, so Close writes the
  // directory and cuts the junk.
  test::immutableFlag(file, &off);
  ASSERT_FALSE(test::immutableFlag(file));
  ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();
  EXPECT_EQ(contents(file), bytes);
}

TEST_F(ZipArchiveWriteTest, DeletesAFileItCreatedWhenClosingFails) {
  const std::string created = path("created.zip");
  const std::string existing = makeFile("existing.zip", mixedArchive().bytes());
  for (const std::string& file : {created, existing}) {
    ZipArchive archive;
    ASSERT_TRUE(archive.Open(FolderItem(file), true));
    // A central extra field must be locked before it is written.
    const std::shared_ptr<ZipArchiveData>& d = archive.z_data();
    // The pushed entry's central extra field was never locked, so writing the directory throws.
    d->entries_1.push_back(fx::makeEntry(d, "x", {}, std::make_shared<ZipExtraField>(d, "")));
    EXPECT_FALSE(archive.Flush());
    EXPECT_EQ(archive.ErrorMessage(), kWriteException);
  }
  // A file the archive created is removed after the failed write, while a file that existed
  // beforehand is kept.
  EXPECT_FALSE(exists(created));
  EXPECT_TRUE(exists(existing));
}

TEST(ZipArchiveWriteMemoryTest, WritesOnFlushAndOnlyWhenWritable) {
  const std::string bytes = mixedArchive().bytes();
  std::shared_ptr<BinaryStream> stream = fx::overMemory(bytes + kTrailingJunk);
  ZipArchive archive;
  // Opens the memory stream for writing; Flush then writes the directory and cuts the stream at
  // its end.
  ASSERT_TRUE(archive.Open(stream, true, TextEncoding(), false, true));
  ASSERT_TRUE(archive.Flush());
  EXPECT_EQ(stream->MemoryData(), bytes);
  EXPECT_TRUE(archive.Close());
  // After Close, the archive answers Flush the same way a read-only archive does.
  EXPECT_FALSE(archive.Flush());
  EXPECT_EQ(archive.ErrorMessage(), "Archive was opened read-only");

  ZipArchive reader;
  ASSERT_TRUE(fx::openBytes(reader, bytes));
  EXPECT_FALSE(reader.Flush());
  EXPECT_EQ(reader.ErrorMessage(), "Archive was opened read-only");

  std::shared_ptr<BinaryStream> empty = fx::overMemory("");
  ZipArchive created;
  ASSERT_TRUE(created.Open(empty, true, TextEncoding(), false, true));
  ASSERT_TRUE(created.Close());
  // A new, empty stream receives nothing but the end record.
  EXPECT_EQ(empty->MemoryData(), kEmptyArchive);
}

TEST(ZipArchiveWriteMemoryTest, RefusesAnExtraFieldOfTheWrongRecordedLength) {
  const std::string bytes = mixedArchive().bytes();
  std::shared_ptr<BinaryStream> stream = fx::overMemory(bytes + kTrailingJunk);
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(stream, true, TextEncoding(), false, true));
  MemoryBlock& header = archive.Entry(2)->z_Header();
  const std::uint16_t extraLength = header.UInt16Value(ZipFormat::kCentralExtraLengthOffset);
  // A recorded extra length one above the field's real size makes Flush refuse. Restoring the
  // length lets Close write the original bytes.
  header.SetUInt16Value(ZipFormat::kCentralExtraLengthOffset, extraLength + 1);
  EXPECT_FALSE(archive.Flush());
  EXPECT_EQ(archive.ErrorMessage(), "Internal error (extra field length mismatch)");

  header.SetUInt16Value(ZipFormat::kCentralExtraLengthOffset, extraLength);
  ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();
  EXPECT_EQ(stream->MemoryData(), bytes);
}

TEST(ZipArchiveWriteMemoryTest, CountsEntriesInTheEndRecordByTheirLow16Bits) {
  fx::ZipFixture fixture;
  fixture.add("only.txt", "x", 0);
  const std::string bytes = fixture.bytes();
  const std::size_t central = fixture.centralDirectoryOffset();
  std::shared_ptr<BinaryStream> stream = fx::overMemory(bytes);
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(stream, true, TextEncoding(), false, true));
  const std::shared_ptr<ZipArchiveData>& d = archive.z_data();
  // Adds 0x10000 more references to member 1, making 0x10001 in all, and each is written as its
  // own central record.
  d->entries_1.insert(d->entries_1.end(), 0x10000, archive.Entry(1));
  ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();

  const std::string& written = stream->MemoryData();
  // Each central record is the 46-byte fixed part plus the 8-byte name only.txt.
  const std::size_t recordSize = 46 + 8;
  ASSERT_EQ(written.size(), central + 0x10001 * recordSize + 22);
  const MemoryBlock end = MemoryBlock::FromBytes(std::string_view(written).substr(written.size() - 22));
  EXPECT_EQ(end.UInt32Value(0), ZipFormat::kEndOfCentralDirSignature);
  // Both 16-bit entry counts keep only the low bits, 0x10001 & 0xFFFF = 1, while the 32-bit
  // directory size at offset 12 and its offset at 16 stay exact.
  EXPECT_EQ(end.UInt16Value(8), 1);
  EXPECT_EQ(end.UInt16Value(10), 1);
  EXPECT_EQ(end.UInt32Value(12), 0x10001 * recordSize);
  EXPECT_EQ(end.UInt32Value(16), central);
}

}  // namespace
}  // namespace velmar
