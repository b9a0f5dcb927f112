// Tests of compacting: members moved down, data descriptors folded in, shared headers and companions kept.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/BinaryStream.h"
#include "platform/FolderItem.h"
#include "support/FolderItemTestSupport.h"
#include "platform/MemoryBlock.h"
#include "streams/StringWriter.h"
#include "support/MacFixtures.h"
#include "support/ZipArchiveTestSupport.h"
#include "support/ZipFixture.h"
#include "support/ZipPeerChecks.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"

namespace velmar {
namespace {

namespace fx = velmar::testing;

// Larger than the copy chunk, so a move takes several rounds.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // Every byte is a lowercase letter: i = 0 gives 'a', i = 1 gives 'h' (7), and i = 26 gives (182
  // + 1) % 26 = 1, 'b'. The i / 26 term shifts each run of 26, so the text repeats only every 676
  // bytes, and a chunk copied to the wrong place changes the result.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return bytes;
}

std::uint32_t localOffsetOf(const ZipEntry& entry) {
  // Reads the local header offset from the entry's central record, which Compact must rewrite
  // whenever it moves a member.
  return entry.z_Header().UInt32Value(ZipFormat::kCentralLocalHeaderOffset);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // Searching again from at + 1 counts overlapping matches, so "aa" in "aaa" counts 2.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string extracted(ZipEntry& entry) {
  const std::optional<std::string> data = entry.Extract(false);
  // A failed extraction records a non-fatal failure with the entry's message and yields an empty
  // string, so the caller's comparison fails instead of the test stopping.
  EXPECT_TRUE(data.has_value()) << entry.Name() << ": " << entry.ErrorMessage();
  return data.value_or("");
}

class ZipCompactTest : public test::ScratchFolderTest {};

TEST_F(ZipCompactTest, MembersBehindARemovedOneMoveDownByItsSize) {
  const std::string big = pattern(40000);
  fx::ZipFixture fixture;
  fixture.add("a.txt", "alpha alpha alpha", 0)
      .add("b.txt", "bravo bravo bravo", 0)
      .add("c.bin", big, 0)
      .add("d.txt", "delta delta delta delta delta");
  const std::string bytes = fixture.bytes();
  const std::vector<std::size_t> offsets = fixture.localHeaderOffsets();
  // Fixture offsets are 0-based and archive entries 1-based, so offsets[1] is b.txt and this span
  // is b.txt's local header and data; RemoveEntry(2) below removes that same member.
  const std::size_t removedSize = offsets[2] - offsets[1];
  const std::string file = makeFile("compact.zip", bytes);

  ZipArchive archive;
  ASSERT_TRUE(archive.Open(FolderItem(file), true));
  ASSERT_TRUE(archive.RemoveEntry(2));
  ASSERT_TRUE(archive.Compact()) << archive.ErrorMessage();
  ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();

  const std::string written = contents(file);
  // Besides b.txt's local part, the central directory loses b.txt's record: the 46-byte fixed part
  // plus the 5-byte name "b.txt".
  EXPECT_EQ(written.size(), bytes.size() - removedSize - (46 + 5));
  // No other member's data contains "bravo", so this shows b.txt's bytes left the file and were
  // not just unlisted.
  EXPECT_EQ(written.find("bravo"), std::string::npos);
  fx::expectPeersAccept(file);
  EXPECT_EQ(fx::peerRead(file, "c.bin"), big);
  EXPECT_EQ(fx::peerRead(file, "d.txt"), "delta delta delta delta delta");

  ZipArchive reopened;
  ASSERT_TRUE(reopened.Open(FolderItem(file), false));
  ASSERT_EQ(reopened.AllEntriesAsRawPaths(), (std::vector<std::string>{"a.txt", "c.bin", "d.txt"}));
  // a.txt lies before the removed member and keeps its offset, while c.bin and d.txt each move
  // down by exactly the removed span.
  EXPECT_EQ(localOffsetOf(*reopened.Entry(1)), offsets[0]);
  EXPECT_EQ(localOffsetOf(*reopened.Entry(2)), offsets[2] - removedSize);
  EXPECT_EQ(localOffsetOf(*reopened.Entry(3)), offsets[3] - removedSize);
  // The shift is far smaller than c.bin's 40000 bytes, so source and destination overlap across
  // several copy rounds; matching data shows no chunk was overwritten before it was read.
  EXPECT_EQ(extracted(*reopened.Entry(2)), big);
}

TEST_F(ZipCompactTest, ADataDescriptorGivesItsValuesToTheLocalHeaderAndIsDropped) {
  const std::string data = "written by a streaming zip tool, " + pattern(500);
  fx::FixtureMember streamed;
  streamed.name = "streamed.txt";
  streamed.data = data;
  streamed.dataDescriptor = true;
  fx::ZipFixture fixture;
  fixture.add(streamed).add("after.txt", "after the descriptor", 0);
  const std::string bytes = fixture.bytes();
  const std::string file = makeFile("descriptor.zip", bytes);

  ZipArchive archive;
  ASSERT_TRUE(archive.Open(FolderItem(file), true));
  ASSERT_TRUE(archive.Compact()) << archive.ErrorMessage();
  ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();

  const std::string written = contents(file);
  // The file shrinks by 16 bytes, one data descriptor as the fixture writes it (signature, CRC and
  // two 32-bit sizes), so nothing else grows or shrinks.
  EXPECT_EQ(written.size(), bytes.size() - 16);
  // The expected compressed size assumes the fixture deflates the member with this same raw
  // deflate.
  const std::size_t compressedSize = fx::deflateRaw(data).size();
  // The first 30 bytes are the streamed member's local header.
  const MemoryBlock local = MemoryBlock::FromBytes(written.substr(0, 30));
  // Bit 3 of the general purpose flags at offset 6 marks a trailing data descriptor, so it must be
  // clear once the descriptor is gone.
  EXPECT_EQ(local.UInt16Value(6) & 8, 0);
  // CRC at 14, compressed size at 18 and uncompressed size at 22 must now hold what the descriptor
  // held.
  EXPECT_EQ(local.UInt32Value(14), fx::crc32Of(data));
  EXPECT_EQ(local.UInt32Value(18), compressedSize);
  EXPECT_EQ(local.UInt32Value(22), data.size());
  // The next member follows the data directly.
  EXPECT_EQ(written.substr(30 + streamed.name.size() + compressedSize, 4), "PK\3\4");
  fx::expectPeersAccept(file);
  EXPECT_EQ(fx::peerRead(file, "streamed.txt"), data);

  ZipArchive reopened;
  ASSERT_TRUE(reopened.Open(FolderItem(file), false));
  EXPECT_EQ(extracted(*reopened.Entry(1)), data);
  EXPECT_EQ(extracted(*reopened.Entry(2)), "after the descriptor");
}

TEST_F(ZipCompactTest, EntriesSharingOneLocalHeaderKeepSharingOneCopy) {
  const std::string shared = "one copy of data for two names";
  const std::string file =
      makeFile("shared.zip", fx::ZipFixture().add("gone.txt", "removed member", 0).add("a.txt", shared, 0).bytes());
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(FolderItem(file), true));
  // The duplicate is a central record named b.txt that points at a.txt's local header, so both
  // names share one copy of the data; 3 is the new entry's index.
  ASSERT_EQ(archive.AddFakeDuplicate(archive.Entry(2), "b.txt", 1600000000, nullptr), 3) << archive.ErrorMessage();
  // Removing gone.txt after duplicating makes Compact move a local header that two records point
  // to.
  ASSERT_TRUE(archive.RemoveEntry(1));
  ASSERT_TRUE(archive.Compact()) << archive.ErrorMessage();
  ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();

  const std::string written = contents(file);
  // The shared header and its data must be moved once, not once per record, leaving a single copy.
  EXPECT_EQ(occurrences(written, shared), 1u);
  // No peer check: Info-ZIP refuses shared data as a possible zip bomb, and
  // Python insists on the local name.
  ZipArchive reopened;
  ASSERT_TRUE(reopened.Open(FolderItem(file), false));
  ASSERT_EQ(reopened.EntryCount(), 2);
  // Both records point at offset 0, where a.txt's header lands after gone.txt's bytes are dropped.
  EXPECT_EQ(localOffsetOf(*reopened.Entry(1)), 0u);
  EXPECT_EQ(localOffsetOf(*reopened.Entry(2)), 0u);
  EXPECT_EQ(extracted(*reopened.Entry(1)), shared);
  EXPECT_EQ(extracted(*reopened.Entry(2)), shared);
}

TEST_F(ZipCompactTest, MergedCompanionsMoveWithTheirMembers) {
  fx::AppleDoubleFields fields;
  fields.resourceFork = pattern(3000);
  const std::string bytes = fx::ZipFixture()
                                .add("gone.bin", pattern(20000), 0)
                                .add("a.txt", "the data fork")
                                .add("__MACOSX/", "", 0)
                                .add("__MACOSX/._a.txt", fx::appleDouble(fields))
                                .bytes();
  const std::string file = makeFile("mac.zip", bytes);
  const std::vector<std::string> namesBefore = fx::peerNames(file);

  ZipArchive archive;
  ASSERT_TRUE(archive.Open(FolderItem(file), true));
  // Only two entries are listed: the __MACOSX folder and a.txt's AppleDouble companion are merged
  // into a.txt.
  ASSERT_EQ(archive.AllEntriesAsRawPaths(), (std::vector<std::string>{"gone.bin", "a.txt"}));
  ASSERT_TRUE(archive.RemoveEntry(1));
  ASSERT_TRUE(archive.Compact()) << archive.ErrorMessage();
  ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();

  // The drop exceeds gone.bin's 20000 data bytes because its local header and central record go
  // too.
  EXPECT_LT(contents(file).size(), bytes.size() - 20000);
  fx::expectPeersAccept(file);
  // Peers still see the folder and companion as members of their own, so Compact kept them while
  // moving them down.
  EXPECT_EQ(fx::peerNames(file), (std::vector<std::string>{"__MACOSX/", "__MACOSX/._a.txt", "a.txt"}));
  ZipArchive reopened;
  ASSERT_TRUE(reopened.Open(FolderItem(file), false));
  ASSERT_EQ(reopened.AllEntriesAsRawPaths(), std::vector<std::string>{"a.txt"});
  StringWriter data;
  StringWriter rsrc;
  std::optional<MemoryBlock> header;
  // The resource fork is read from the companion, so it only matches if the companion's new offset
  // was recorded.
  ASSERT_TRUE(reopened.Entry(1)->Extract(true, &data, &rsrc, header)) << reopened.Entry(1)->ErrorMessage();
  EXPECT_EQ(data.WrittenData(), "the data fork");
  EXPECT_EQ(rsrc.WrittenData(), fields.resourceFork);
}

TEST(ZipCompactMemoryTest, ReportsAMemberItCannotMove) {
  using Tweak = std::function<void(ZipConfig::ShortFileHeader&, ZipConfig::LongFileHeader&)>;
  // Each case's tweak receives the damaged member's local and central headers; every tweak given
  // edits only the local one, so the two records disagree, and the last case has no tweak at all.
  struct Case {
    const char* name;
    Tweak tweak;
    const char* message;
    bool cutInsideData = false;  // the file loses its tail once open
  };
  const std::vector<Case> cases = {
      {"local signature damaged",
       [](ZipConfig::ShortFileHeader& local, ZipConfig::LongFileHeader&) { local.signature = 0x04034B51; },
       "Invalid Local File Header signature (archive appears to be severely corrupted)"},
      {"local CRC differs", [](ZipConfig::ShortFileHeader& local, ZipConfig::LongFileHeader&) { local.crc32 ^= 1; },
       "File Headers mismatch (archive appears to be severely corrupted)"},
      {"local flags differ",
       [](ZipConfig::ShortFileHeader& local, ZipConfig::LongFileHeader&) { local.flags = 0x0800; },
       "File Headers mismatch (archive appears to be severely corrupted)"},
      {"local method differs", [](ZipConfig::ShortFileHeader& local, ZipConfig::LongFileHeader&) { local.method = 8; },
       "File Headers mismatch (archive appears to be severely corrupted)"},
      {"data runs past the end of the file", {}, "Compact() encountered an unexpected error", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fx::FixtureMember damaged;
    damaged.name = "damaged.txt";
    damaged.data = "damaged member";
    damaged.method = 0;
    damaged.tweak = c.tweak;
    fx::ZipFixture fixture;
    // gone.txt is removed so that moved.txt has to move before Compact reaches the damaged third
    // member.
    fixture.add("gone.txt", "removed first", 0).add("moved.txt", "moved before the failure", 0).add(damaged);
    const std::string bytes = fixture.bytes();
    const std::shared_ptr<BinaryStream> stream = fx::overMemory(bytes);
    ZipArchive archive;
    ASSERT_TRUE(archive.Open(stream, true, TextEncoding(), false, true)) << archive.ErrorMessage();
    // The directory was read at Open, so only Compact's copy meets the shortened stream; the cut
    // falls 4 bytes before the central directory, inside the damaged member's data.
    if (c.cutInsideData) stream->SetLength(fixture.centralDirectoryOffset() - 4);
    ASSERT_TRUE(archive.RemoveEntry(1));
    EXPECT_FALSE(archive.Compact());
    // A bad signature and a header mismatch each have a message of their own; the short read gives
    // the generic one.
    EXPECT_EQ(archive.ErrorMessage(), c.message);
    // The member before the damaged one has moved already.
    EXPECT_EQ(localOffsetOf(*archive.Entry(1)), 0u);
  }
}

}  // namespace
}  // namespace velmar
