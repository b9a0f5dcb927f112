// Tests of scanning the local headers of a damaged archive: data descriptors found, nested zips, stops, progress.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "support/FolderItemTestSupport.h"
#include "platform/MemoryBlock.h"
#include "support/ZipArchiveTestSupport.h"
#include "support/ZipFixture.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"
#include "zip/ZipExtractTestSupport.h"
#include "zip/ZipFormat.h"
#include "zip/ZipProgressNotifier.h"

namespace velmar {
namespace {

namespace fx = velmar::testing;

// This is the search chunk size, 0x40000 or 262144 bytes, that the chunk cases place descriptors
// around.
constexpr std::size_t kChunk = 0x40000;
// The data descriptor signature as a string, to plant inside member data.
constexpr auto kDescriptorSignatureBytes = ZipFormat::signatureBytes(ZipFormat::kDataDescriptorSignature);
const std::string kDescriptorSignature(kDescriptorSignatureBytes.data(), kDescriptorSignatureBytes.size());

// The fourth Open argument true makes Open scan the local headers. The plain Open in the peer
// test, without it, fails with "Central Directory not found". The last argument controls companion
// merging.
bool scanBytes(ZipArchive& archive, std::string bytes, bool mergeAppleDouble = true, bool write = false) {
  return archive.Open(fx::overMemory(std::move(bytes)), write, TextEncoding(), true, mergeAppleDouble);
}

fx::FixtureMember member(std::string name, std::string data, std::uint16_t method, bool dataDescriptor) {
  fx::FixtureMember m;
  m.name = std::move(name);
  m.data = std::move(data);
  m.method = method;
  m.dataDescriptor = dataDescriptor;
  return m;
}

// Flag bit 3 with zero sizes in the local header and no descriptor after the
// data: the form a writer leaves when its descriptor went missing.
fx::FixtureMember withoutDescriptor(std::string name, std::string data) {
  // The tweak zeroes only the local header. The central directory keeps the real values, but a
  // scan reads only local headers.
  fx::FixtureMember m = member(std::move(name), std::move(data), 0, false);
  m.flags = 8;
  m.tweak = [](ZipConfig::ShortFileHeader& local, ZipConfig::LongFileHeader&) {
    local.crc32 = 0;
    local.compressedSize = 0;
    local.uncompressedSize = 0;
  };
  return m;
}

std::size_t dataStartOf(const fx::ZipFixture& fixture, std::size_t index, const std::string& name) {
  // A local header is 30 fixed bytes followed by the name. The members here have no local extra
  // field.
  return fixture.localHeaderOffsets().at(index) + 30 + name.size();
}

// Where the descriptor after member index lies, in bytes the fixture made.
std::size_t descriptorOf(const fx::ZipFixture& fixture, std::size_t index) {
  const auto& offsets = fixture.localHeaderOffsets();
  // The descriptor occupies the last kDataDescriptorSize bytes before the next local header, or
  // before the central directory for the last member.
  const std::size_t next = index + 1 < offsets.size() ? offsets[index + 1] : fixture.centralDirectoryOffset();
  return next - ZipFormat::kDataDescriptorSize;
}

void setCompressedSizeInDescriptor(std::string& bytes, std::size_t descriptor, std::uint32_t value) {
  // Offset 8 skips the 4-byte signature and the 4-byte CRC to reach the compressed size.
  bytes.replace(descriptor + 8, 4, fx::le32(value));
}

std::string storedBytes(const fx::FixtureMember& m) { return m.method == 8 ? fx::deflateRaw(m.data) : m.data; }

// The recorder keeps every report. During a scan no entry exists yet, so each report passes a null
// entry.
class NullEntryRecorder : public ZipProgressNotifier {
 public:
  struct Report {
    bool nullEntry;
    std::uint64_t total;
    std::uint64_t done;
  };
  int abortAt = -1;
  std::vector<Report> reports;

  void EntryProgress(const ZipEntry* entry, std::uint64_t total, std::uint64_t done,
                     bool& abort) override {
    // abortAt counts earlier reports, so 0 aborts on the first one. That report is still recorded.
    if (static_cast<int>(reports.size()) == abortAt) abort = true;
    reports.push_back({entry == nullptr, total, done});
  }
};

// Members with descriptors take their CRC and sizes from the descriptor, and the plain member from
// its local header. Fields that only the central directory holds come out zero or empty: OS
// made-by, external attributes and comment. A scanned archive reports itself corrupted and is not
// writable even when write access is requested.
TEST(ZipScanTest, DescriptorBeforeTheNextHeaderGivesTheMemberItsValues) {
  fx::FixtureMember stored = member("a.txt", "alpha alpha alpha", 0, true);
  stored.dosTime = 0x6543;
  fx::FixtureMember deflated = member("b/c.txt", fx::patternBytes(5000), 8, true);
  fx::FixtureMember plain = member("d.txt", "delta", 8, false);
  plain.externalAttributes = fx::unixMode(0100644);
  plain.comment = "a comment only the directory has";
  fx::ZipFixture fixture;
  fixture.add(stored).add(deflated).add(plain);

  ZipArchive archive;
  ASSERT_TRUE(scanBytes(archive, fixture.bytes(), true, true));
  EXPECT_EQ(archive.ErrorMessage(), "");
  EXPECT_TRUE(archive.IsCorrupted());
  EXPECT_FALSE(archive.IsWritable());
  ASSERT_EQ(archive.AllEntriesAsRawPaths(), (std::vector<std::string>{"a.txt", "b/c.txt", "d.txt"}));

  const std::vector<fx::FixtureMember> members{stored, deflated, plain};
  for (std::size_t i = 0; i < members.size(); ++i) {
    SCOPED_TRACE(members[i].name);
    const std::shared_ptr<ZipEntry> entry = archive.Entry(static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(entry->CRC32(), fx::crc32Of(members[i].data));
    EXPECT_EQ(entry->Size(), members[i].data.size());
    EXPECT_EQ(entry->CompressedSize(), storedBytes(members[i]).size());
    // The header block is the local header in the central layout.
    EXPECT_EQ(entry->z_Header().UInt32Value(0), 0x04034B50u);
    EXPECT_EQ(entry->z_Header().UInt32Value(ZipFormat::kCentralLocalHeaderOffset), fixture.localHeaderOffsets()[i]);
    EXPECT_EQ(entry->OSMadeBy(), 0);
    EXPECT_EQ(entry->ExternalFileAttributes(), 0);
    EXPECT_EQ(entry->Comment(), "");
    EXPECT_EQ(entry->Extract(false), std::optional<std::string>(members[i].data));
  }
  // The local DOS time is carried over into the rebuilt header.
  EXPECT_EQ(archive.Entry(1)->z_Header().UInt16Value(ZipFormat::kCentralDosTimeOffset), 0x6543);
}

// The compressed size in the descriptor is made 7 too large, so the descriptor fits no member. The
// scan still ends the member there. The compressed size becomes the distance from data start to
// descriptor, and the size stays unknown until extraction measures it.
TEST(ZipScanTest, DescriptorThatFitsNoMemberLeavesTheSizeUnconfirmedUntilExtraction) {
  for (const std::uint16_t method : {0, 8}) {
    SCOPED_TRACE(method);
    const fx::FixtureMember unsure = member("unsure.bin", fx::patternBytes(3000), method, true);
    fx::ZipFixture fixture;
    fixture.add(unsure).add("next.txt", "next");
    std::string bytes = fixture.bytes();
    const std::size_t descriptor = descriptorOf(fixture, 0);
    const std::size_t distance = descriptor - dataStartOf(fixture, 0, unsure.name);
    setCompressedSizeInDescriptor(bytes, descriptor, static_cast<std::uint32_t>(distance + 7));

    ZipArchive archive;
    ASSERT_TRUE(scanBytes(archive, bytes));
    // The scan went on 16 bytes after the signature, at the next header.
    ASSERT_EQ(archive.AllEntriesAsRawPaths(), (std::vector<std::string>{"unsure.bin", "next.txt"}));
    const std::shared_ptr<ZipEntry> entry = archive.Entry(1);
    EXPECT_EQ(entry->CompressedSize(), distance);
    EXPECT_EQ(entry->Size(), ZipEntry::kUnknownSize);

    EXPECT_EQ(entry->Extract(false), std::optional<std::string>(unsure.data));
    // Extraction fills in the size it found.
    EXPECT_EQ(entry->Size(), unsure.data.size());
    EXPECT_EQ(archive.Entry(2)->Extract(false), std::optional<std::string>("next"));
  }
}

// With flag bit 3 set but real sizes in the local header, the scan skips exactly that many data
// bytes. The data holds 4 signature bytes, 12 bytes and a local header signature: the 16-byte
// shape of a descriptor followed by a header.
TEST(ZipScanTest, KnownLocalSizeIsSkippedWithoutASearch) {
  // A descriptor search would settle on the plausible signature inside the data.
  const std::string data = "head " + kDescriptorSignature + std::string(12, 'x') + "PK\3\4" + " tail";
  fx::FixtureMember sized = member("sized.bin", data, 0, false);
  sized.flags = 8;
  ZipArchive archive;
  ASSERT_TRUE(scanBytes(archive, fx::ZipFixture().add(sized).add("after.txt", "after").bytes()));
  ASSERT_EQ(archive.AllEntriesAsRawPaths(), (std::vector<std::string>{"sized.bin", "after.txt"}));
  EXPECT_EQ(archive.Entry(1)->Size(), data.size());
  EXPECT_EQ(archive.Entry(1)->CompressedSize(), data.size());
  EXPECT_EQ(archive.Entry(1)->Extract(false), std::optional<std::string>(data));
}

// The data length puts the descriptor at that offset of the first search
// chunk; a stray signature without a header after it may come first.
struct ChunkCase {
  const char* name;
  std::size_t length;
  std::optional<std::size_t> strayAt;
};

TEST(ZipScanTest, FindsTheDescriptorWhereverItLiesInTheChunks) {
  // The cases put the descriptor, or a stray signature, before, at, inside and across the end of
  // the first chunk, and into the second. Each must still give the whole member and the one after
  // it.
  const std::vector<ChunkCase> cases{
      {"stray signature early in the same chunk", 4000, 100},
      {"stray signature right before the descriptor", 4000, 4000 - 4},
      {"descriptor ending at the overlap", kChunk - 36, std::nullopt},
      {"descriptor reaching into the overlap", kChunk - 30, std::nullopt},
      {"descriptor starting in the overlap", kChunk - 20, std::nullopt},
      {"descriptor across the chunk border", kChunk - 6, std::nullopt},
      {"descriptor in the second chunk", kChunk + 500, std::nullopt},
      {"stray signature within the overlap", kChunk + 500, kChunk - 12},
      {"stray descriptor ending in the overlap", kChunk + 500, kChunk - 18},
      {"stray signature across the chunk border", kChunk + 500, kChunk - 2},
  };
  for (const ChunkCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data = fx::patternBytes(c.length);
    // The planted signature replaces 4 pattern bytes and is followed by more data, not by a
    // header, so the search must pass it by.
    if (c.strayAt) data.replace(*c.strayAt, 4, kDescriptorSignature);
    ZipArchive archive;
    ASSERT_TRUE(
        scanBytes(archive, fx::ZipFixture().add(member("big.bin", data, 0, true)).add("next.txt", "n").bytes()));
    ASSERT_EQ(archive.AllEntriesAsRawPaths(), (std::vector<std::string>{"big.bin", "next.txt"}));
    EXPECT_EQ(archive.Entry(1)->Size(), data.size());
    EXPECT_EQ(archive.Entry(1)->CRC32(), fx::crc32Of(data));
  }
}

TEST(ZipScanTest, DescriptorWithoutSignatureRunsToTheEndOfTheFile) {
  const fx::FixtureMember unsigned_ = member("a.txt", "no signature before my descriptor", 0, true);
  fx::ZipFixture fixture;
  fixture.add(unsigned_).add("b.txt", "never reached");
  std::string bytes = fixture.bytes();
  // Erasing the 4 signature bytes also shifts everything after it, so no descriptor is ever found.
  bytes.erase(descriptorOf(fixture, 0), 4);

  ZipArchive archive;
  ASSERT_TRUE(scanBytes(archive, bytes));
  ASSERT_EQ(archive.AllEntriesAsRawPaths(), std::vector<std::string>{"a.txt"});
  // With no descriptor found, the member runs to the end of the file. That takes in "b.txt", so
  // only one entry is listed.
  EXPECT_EQ(archive.Entry(1)->CompressedSize(), bytes.size() - dataStartOf(fixture, 0, unsigned_.name));
  EXPECT_EQ(archive.Entry(1)->Size(), ZipEntry::kUnknownSize);
  // Its bytes take in the member after it and the directory: no success.
  EXPECT_FALSE(archive.Entry(1)->Verify());
  EXPECT_EQ(archive.Entry(1)->ErrorMessage(), "Incomplete (no data descriptor ends the stored data)");
  EXPECT_FALSE(archive.Entry(1)->Extract(false).has_value());
}

// The bytes are cut at the central directory, so the last descriptor ends exactly at the end of
// the file with no header after it.
TEST(ZipScanTest, DescriptorRightAtTheEndOfTheFileCounts) {
  const fx::FixtureMember last = member("last.txt", "the directory is gone", 8, true);
  fx::ZipFixture fixture;
  fixture.add("first.txt", "first").add(last);
  const std::string bytes = fixture.bytes().substr(0, fixture.centralDirectoryOffset());

  ZipArchive archive;
  ASSERT_TRUE(scanBytes(archive, bytes));
  ASSERT_EQ(archive.EntryCount(), 2);
  EXPECT_EQ(archive.Entry(2)->Size(), last.data.size());
  EXPECT_EQ(archive.Entry(2)->Extract(false), std::optional<std::string>(last.data));
}

// A ZIP file stored with a descriptor, whose own first member has one too:
// the search for the outer member's end settles on that inner descriptor, and
// the scan walks into the inner archive. Its last member lost its descriptor,
// so its search runs on to the outer member's descriptor, which then fits the
// outer member and takes back what was read from inside it.
struct NestedArchive {
  std::string inner;
  fx::ZipFixture outer;
  std::string bytes;
};

NestedArchive nestedArchive() {
  NestedArchive n;
  // The inner archive's first member has a descriptor for the outer search to find. Its last
  // member sets flag 8 with no descriptor, so that member's search runs on into the outer member's
  // descriptor.
  n.inner = fx::ZipFixture()
                .add(member("one.txt", "inner one", 0, true))
                .add(member("b.txt", "inner b", 0, false))
                .add(withoutDescriptor("three.txt", "inner three"))
                .bytes();
  // The companion's data member exists only inside the stored archive.
  n.outer.add(member("inner.zip", n.inner, 0, true)).add("._b.txt", "companion");
  n.bytes = n.outer.bytes();
  return n;
}

// With the outer descriptor fitting "inner.zip", everything read from inside it is dropped. Only
// the two outer members remain, with the inner archive's exact size and CRC.
TEST(ZipScanTest, MembersReadFromInsideAStoredZipAreDroppedWhenItsDescriptorFits) {
  const NestedArchive nested = nestedArchive();
  ZipArchive archive;
  ASSERT_TRUE(scanBytes(archive, nested.bytes, true));
  ASSERT_EQ(archive.AllEntriesAsRawPaths(), (std::vector<std::string>{"inner.zip", "._b.txt"}));
  // The dropped inner b.txt was not there to be paired.
  EXPECT_FALSE(archive.UsesAppleDittoFormat());
  const std::shared_ptr<ZipEntry> outer = archive.Entry(1);
  EXPECT_EQ(outer->Size(), nested.inner.size());
  EXPECT_EQ(outer->CompressedSize(), nested.inner.size());
  EXPECT_EQ(outer->CRC32(), fx::crc32Of(nested.inner));
  EXPECT_EQ(outer->Extract(false), std::optional<std::string>(nested.inner));
  EXPECT_EQ(archive.Entry(2)->Extract(false), std::optional<std::string>("companion"));
}

TEST(ZipScanTest, MembersFromInsideAStoredZipStayWhenNoDescriptorFitsIt) {
  NestedArchive nested = nestedArchive();
  // The outer descriptor's compressed size is raised by one, so it no longer fits. Merging is off
  // (last argument false), which keeps "._b.txt" listed beside "b.txt".
  setCompressedSizeInDescriptor(nested.bytes, descriptorOf(nested.outer, 0),
                                static_cast<std::uint32_t>(nested.inner.size() + 1));
  ZipArchive archive;
  ASSERT_TRUE(scanBytes(archive, nested.bytes, false));
  // "one.txt" is missing from the list because its descriptor ended "inner.zip". The scan went on
  // from there into the inner archive's remaining members.
  EXPECT_EQ(archive.AllEntriesAsRawPaths(), (std::vector<std::string>{"inner.zip", "b.txt", "three.txt", "._b.txt"}));
  EXPECT_EQ(archive.Entry(1)->Size(), ZipEntry::kUnknownSize);
  EXPECT_EQ(archive.Entry(2)->Extract(false), std::optional<std::string>("inner b"));
}

struct StopCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> names;
};

TEST(ZipScanTest, StopsAtTheFirstHeaderItCannotRead) {
  fx::FixtureMember newer = member("zip64.bin", "data", 0, false);
  newer.versionNeeded = 45;
  fx::ZipFixture one;
  one.add("a.txt", "alpha");
  // These are one member's local bytes, without the central directory. The header is that member's
  // first 30 bytes.
  const std::string members = one.bytes().substr(0, one.centralDirectoryOffset());
  const std::string header = members.substr(0, 30);

  // In every case the scan stops quietly: an end record alone gives no entries; a member needing
  // version 4.5 stops the scan before it, though "c.txt" follows; a lone header with nothing after
  // it stops; one byte after a copied header gives a member whose name is that byte; garbage
  // stops.
  const std::vector<StopCase> cases{
      {"lone end record", std::string("PK\5\6") + std::string(18, '\0'), {}},
      {"member needing version 4.5",
       fx::ZipFixture().add("a.txt", "a").add(newer).add("c.txt", "c").bytes(),
       {"a.txt"}},
      {"only a header's length left", members + header, {"a.txt"}},
      {"one byte more than a header left", members + header + "a", {"a.txt", "a"}},
      {"garbage after a member", members + "garbage, not a header at all", {"a.txt"}},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    ZipArchive archive;
    ASSERT_TRUE(scanBytes(archive, c.bytes));
    EXPECT_EQ(archive.ErrorMessage(), "");
    EXPECT_TRUE(archive.IsCorrupted());
    EXPECT_EQ(archive.AllEntriesAsRawPaths(), c.names);
  }
}

// Every report has a null entry and the file size as total, and done grows with each report. The
// last report is at the central directory offset, where the local members end.
TEST(ZipScanTest, ReportsProgressWithoutEntryAndAbortFailsOpenSilently) {
  fx::ZipFixture fixture;
  fixture.add("a.txt", "alpha").add(member("b.txt", "beta", 0, true)).add("c.txt", "gamma");
  const std::string bytes = fixture.bytes();

  auto monitor = std::make_shared<NullEntryRecorder>();
  ZipArchive archive;
  archive.SetProgressMonitor(monitor);
  ASSERT_TRUE(scanBytes(archive, bytes));
  ASSERT_EQ(archive.EntryCount(), 3);
  // One report at the start and one after each member.
  ASSERT_EQ(monitor->reports.size(), 4u);
  EXPECT_EQ(monitor->reports.front().done, 0u);
  EXPECT_EQ(monitor->reports.back().done, fixture.centralDirectoryOffset());
  for (std::size_t i = 0; i < monitor->reports.size(); ++i) {
    EXPECT_TRUE(monitor->reports[i].nullEntry);
    EXPECT_EQ(monitor->reports[i].total, bytes.size());
    if (i > 0) {
      EXPECT_GT(monitor->reports[i].done, monitor->reports[i - 1].done);
    }
  }

  // The scan runs to its end all the same; Open then fails without a message.
  auto aborting = std::make_shared<NullEntryRecorder>();
  aborting->abortAt = 0;
  ZipArchive aborted;
  aborted.SetProgressMonitor(aborting);
  // The abort is remembered rather than stopping the scan. The report count matches the run
  // without abort.
  EXPECT_FALSE(scanBytes(aborted, bytes));
  EXPECT_EQ(aborted.ErrorMessage(), "");
  EXPECT_FALSE(aborted.IsOpen());
  EXPECT_TRUE(aborted.IsCorrupted());
  EXPECT_EQ(aborting->reports.size(), monitor->reports.size());
}

// The member is 20 MiB with a descriptor. Its search reports once per chunk, so there are more
// reports than whole chunks in the data.
TEST(ZipScanTest, LargeMemberIsSearchedChunkByChunk) {
  const std::string data = fx::patternBytes(20 * 1024 * 1024);
  auto monitor = std::make_shared<NullEntryRecorder>();
  ZipArchive archive;
  archive.SetProgressMonitor(monitor);
  ASSERT_TRUE(scanBytes(archive, fx::ZipFixture().add(member("big.bin", data, 0, true)).add("n.txt", "n").bytes()));
  ASSERT_EQ(archive.EntryCount(), 2);
  EXPECT_EQ(archive.Entry(1)->Size(), data.size());
  EXPECT_EQ(archive.Entry(1)->CRC32(), fx::crc32Of(data));
  // A report per chunk, each a chunk less its overlap further on (the first
  // step also passes the local header).
  ASSERT_GT(monitor->reports.size(), data.size() / kChunk);
  // Starting at 2 skips the first search step, which also covers the local header.
  for (std::size_t i = 2; i < monitor->reports.size(); ++i) {
    EXPECT_LE(monitor->reports[i].done - monitor->reports[i - 1].done, kChunk);
  }
}

// Archives of Info-ZIP's zip, written to a file and to a pipe (where it
// writes every member with a data descriptor), then cut short.
class ZipScanPeerTest : public velmar::test::ScratchFolderTest {
 protected:
  struct Member {
    std::string path;
    std::optional<std::string> data;
  };

  // Builds a small tree under d, runs the command from the scratch folder, and returns the bytes
  // of out.zip.
  std::string zipFolder(const std::string& command) {
    makeFolder("d/sub");
    makeFile("d/a.txt", fx::patternBytes(30000, 3));
    makeFile("d/sub/r.bin", fx::patternBytes(4000, 4));
    makeFile("d/sub/h.txt", "hello");
    const fx::ToolResult result = fx::runTool("cd " + mRoot + " && " + command);
    EXPECT_EQ(result.status, 0) << result.output;
    return contents(path("out.zip"));
  }

  static std::vector<Member> membersOf(ZipArchive& archive) {
    std::vector<Member> members;
    for (std::int32_t i = 1; i <= archive.EntryCount(); ++i) {
      members.push_back({archive.Entry(i)->RawPath(), archive.Entry(i)->Extract(false)});
    }
    return members;
  }
};

TEST_F(ZipScanPeerTest, CutOffArchiveGivesEveryCompleteMember) {
  // Named one by one, so the large file comes last.
  const std::string files = " d d/sub d/sub/h.txt d/sub/r.bin d/a.txt";
  for (const std::string& command : {"zip -q out.zip" + files, "zip -q -" + files + " > out.zip"}) {
    SCOPED_TRACE(command);
    const std::string whole = zipFolder(command);
    ZipArchive original;
    ASSERT_TRUE(fx::openBytes(original, whole));
    const std::vector<Member> expected = membersOf(original);
    ASSERT_EQ(expected.size(), 5u);
    // The end record is taken as the last 22 bytes, meaning no archive comment, and offset 16
    // holds the central directory offset.
    const std::uint32_t directory = MemoryBlock::FromBytes(whole.substr(whole.size() - 22)).UInt32Value(16);
    const std::uint32_t lastMember = original.Entry(5)->z_Header().UInt32Value(ZipFormat::kCentralLocalHeaderOffset);
    ASSERT_EQ(expected.back().path, "d/a.txt");

    // Cut at the directory start or 30 bytes into it: a plain Open fails, while a scan finds all
    // five members whole and verified.
    for (const std::size_t cut : {std::size_t{directory}, std::size_t{directory} + 30}) {
      SCOPED_TRACE(cut);
      const std::string damaged = whole.substr(0, cut);
      makeFile("cut.zip", damaged);
      ZipArchive archive;
      ASSERT_FALSE(archive.Open(FolderItem(path("cut.zip")), false));
      EXPECT_EQ(archive.ErrorMessage(), "Central Directory not found; probably a damaged Zip file");
      ZipArchive scanned;
      ASSERT_TRUE(scanned.Open(FolderItem(path("cut.zip")), false, TextEncoding(), true, true));
      ASSERT_EQ(scanned.EntryCount(), 5);
      for (std::int32_t i = 1; i <= 5; ++i) {
        const Member& m = expected[static_cast<std::size_t>(i - 1)];
        SCOPED_TRACE(m.path);
        EXPECT_EQ(scanned.Entry(i)->RawPath(), m.path);
        EXPECT_TRUE(scanned.Entry(i)->Verify()) << scanned.Entry(i)->ErrorMessage();
        EXPECT_EQ(scanned.Entry(i)->Extract(false), m.data);
      }
    }

    // Cut inside the last member: the members before it are whole, it is not.
    ASSERT_GT(directory - 200, lastMember + 100);
    ZipArchive scanned;
    ASSERT_TRUE(scanBytes(scanned, whole.substr(0, directory - 200)));
    ASSERT_EQ(scanned.EntryCount(), 5);
    for (std::int32_t i = 1; i <= 4; ++i) {
      EXPECT_EQ(scanned.Entry(i)->Extract(false), expected[static_cast<std::size_t>(i - 1)].data);
    }
    EXPECT_FALSE(scanned.Entry(5)->Verify());
  }
}

}  // namespace
}  // namespace velmar
