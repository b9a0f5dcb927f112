// Tests of reading Mac members: MacBinary and AppleDouble data into both forks, sidecars, dates, names, locks.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/BinaryStream.h"
#include "platform/FolderItem.h"
#include "support/FolderItemTestSupport.h"
#include "platform/MacMetadataStore.h"
#include "platform/MemoryBlock.h"
#include "streams/StringWriter.h"
#include "support/MacFixtures.h"
#include "support/ZipFixture.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipEntry.h"

namespace velmar {
namespace {

namespace fx = velmar::testing;

// The gap in seconds between the Mac epoch of 1904 and the Unix epoch, added to turn a Unix time
// into a Mac header time.
constexpr std::int64_t kSecondsFrom1904To1970 = 2082844800;
// Two different Unix times, so a check on a file's date can tell whether the creation or the
// modification time was applied.
constexpr std::int64_t kCreated = 1400000000;
constexpr std::int64_t kModified = 1500000000;

// Mac header dates are local seconds since 1904, taken at the current offset.
std::uint32_t macTimeOf(std::int64_t unixSeconds) {
  // The offset is the local offset now, not the one in force at unixSeconds. Under a UTC+2 offset,
  // macTimeOf(kModified) is 1500000000 + 2082844800 + 7200 = 3582852000. The date checks below
  // pass only because the engine converts back with the same offset.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<std::uint32_t>(unixSeconds + kSecondsFrom1904To1970 + local.tm_gmtoff);
}

// Bytes without zeros, so a fork that picked up padding shows.
std::string pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    // The modulo and the +1 keep every byte in 1..255, so a zero byte in a fork can only come from
    // padding or a misplaced read. The seed makes the two forks of one member differ.
    bytes[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) % 255 + 1);
  }
  return bytes;
}

// The entries of a hand-made archive with the state they share.
struct Archive {
  // The archive data is shared by every entry, and it holds the stream that the entries read their
  // bytes from.
  std::shared_ptr<ZipArchiveData> d;
  std::vector<std::shared_ptr<ZipEntry>> entries;
};

Archive openArchive(const fx::ZipFixture& fixture) {
  Archive archive;
  archive.d = std::make_shared<ZipArchiveData>();
  std::string bytes = fixture.bytes();
  archive.d->zipStream = BinaryStream::OverMemory(bytes);
  // Parses the central directory at the fixture's offset into entries that point back at
  // archive.d, in the fixture's order.
  archive.entries = fx::centralEntries(archive.d, bytes, fixture.centralDirectoryOffset());
  return archive;
}

// The method follows ZIP numbering, where 8 is deflate and 0 is stored.
Archive singleMember(const std::string& name, const std::string& data, std::uint16_t method = 8) {
  return openArchive(fx::ZipFixture().add(name, data, method));
}

// A data member "a.txt" whose AppleDouble companion is already attached, as
// the directory reader leaves it; entries[0] is the data member.
Archive withCompanion(const std::string& data, const std::string& companion,
                      const std::string& companionExtra = "") {
  fx::FixtureMember dataMember;
  dataMember.name = "a.txt";
  dataMember.data = data;
  fx::FixtureMember companionMember;
  companionMember.name = "__MACOSX/._a.txt";
  companionMember.data = companion;
  companionMember.centralExtra = companionExtra;
  Archive archive = openArchive(fx::ZipFixture().add(dataMember).add(companionMember));
  // Pairs the companion with the data member by hand, since centralEntries only lists the raw
  // members; entries[1] stays in the vector but is reached through entries[0].
  archive.entries[0]->z_setAppleDoubleEntry(archive.entries[1]);
  return archive;
}

// Gathers what Extract gives back for one entry. ok is its result, data and rsrc are the bytes
// written to each fork, and header is the 128-byte header, set only when the member carried Mac
// data.
struct Forks {
  bool ok = false;
  std::string data;
  std::string rsrc;
  std::optional<MemoryBlock> header;
};

Forks extractForks(ZipEntry& entry) {
  StringWriter data;
  StringWriter rsrc;
  Forks forks;
  forks.ok = entry.Extract(true, &data, &rsrc, forks.header);
  forks.data = data.WrittenData();
  forks.rsrc = rsrc.WrittenData();
  return forks;
}

// MacBinary headers store numbers big-endian. The copy is switched to big-endian so UInt32Value
// reads the lengths right, and the block kept in Forks is left as Extract returned it.
MemoryBlock bigEndian(const MemoryBlock& block) {
  MemoryBlock copy = block;
  copy.SetLittleEndian(false);
  return copy;
}

class ZipMacTest : public velmar::test::ScratchFolderTest {
 protected:
  // The EXPECT reports a sidecar that fails to load together with its path. The test still goes on
  // with default metadata, which the IsEmpty checks rely on.
  static MacMetadata sidecarOf(const std::string& filePath) {
    MacMetadata metadata;
    EXPECT_TRUE(MacMetadataStore(filePath).Load(metadata)) << filePath;
    return metadata;
  }
};

// 0x31C3 is the CRC-16/XMODEM check value for "123456789", the CRC that MacBinary II stores in
// bytes 124-125. The length argument limits the sum to a prefix, so passing 4 covers only "1234".
TEST(ZipMacHeaderTest, CrcIsTheMacBinaryIICrc16) {
  Archive archive = singleMember("x", "y");
  MemoryBlock check = MemoryBlock::FromBytes("123456789");
  EXPECT_EQ(archive.entries[0]->z_CRC(check, 9), 0x31C3);
  EXPECT_EQ(archive.entries[0]->z_CRC(check, 4), fx::macBinaryCrc("1234"));
}

TEST(ZipMacHeaderTest, LevelOfHeaders) {
  auto header = [](std::function<void(fx::MacBinaryFields&)> change) {
    fx::MacBinaryFields fields;
    if (change) change(fields);
    return fx::macBinaryHeader(fields);
  };
  // A field set after the CRC was computed, with the CRC made right again.
  auto patched = [](std::size_t offset, char value) {
    // Sets one field after the header is built, then recomputes the CRC. The case is then rejected
    // by the field check alone and not by a bad checksum.
    std::string bytes = fx::macBinaryHeader({});
    bytes[offset] = value;
    return fx::withMacBinaryCrc(bytes);
  };
  // Changes byte 124, the high byte of the CRC, so the checksum no longer matches.
  std::string badCrc = fx::corrupt(fx::macBinaryHeader({}), 124, 0x5A);
  std::string longNameBadCrc =
      fx::corrupt(header([](auto& f) { f.name = std::string(32, 'n'); }), 125, 0x5A);
  std::string name31BadCrc =
      fx::corrupt(header([](auto& f) { f.name = std::string(31, 'n'); }), 125, 0x5A);

  struct Case {
    const char* name;
    std::string bytes;
    bool supportMB1;
    std::int32_t level;
  } cases[] = {
      {"MacBinary II", header(nullptr), false, 2},
      {"mBIN, needs version 129", header([](auto& f) { f.macBinaryIII = true; }), false, 3},
      {"mBIN, needs version 130", header([](auto& f) {
         f.macBinaryIII = true;
         f.minimumVersion = 130;
       }),
       false, 3},
      {"mBIN, needs version 131", header([](auto& f) {
         f.macBinaryIII = true;
         f.minimumVersion = 131;
       }),
       false, 4},
      {"version 131 without mBIN", header([](auto& f) { f.minimumVersion = 131; }), false, 2},
      {"name of 63 bytes", header([](auto& f) { f.name = std::string(63, 'n'); }), false, 2},
      {"byte 0 set", patched(0, 1), false, 0},
      {"byte 82 set", patched(82, 1), false, 0},
      {"byte 126 set", patched(126, 1), false, 0},
      {"byte 127 set", patched(127, 1), false, 0},
      {"negative data fork length", patched(83, char(0x80)), false, 0},
      {"negative resource fork length", patched(87, char(0x80)), false, 0},
      {"empty name", patched(1, 0), false, 0},
      {"name of 64 bytes", patched(1, 64), false, 0},
      {"wrong CRC", badCrc, false, 0},
      {"wrong CRC, MacBinary I allowed", badCrc, true, 1},
      {"wrong CRC, MacBinary I, name of 31 bytes", name31BadCrc, true, 1},
      {"wrong CRC, MacBinary I, name of 32 bytes", longNameBadCrc, true, 0},
      {"wrong CRC and byte 0 set, MacBinary I allowed", fx::corrupt(badCrc, 0, 1), true, 0},
  };
  Archive archive = singleMember("x", "y");
  ZipEntry& entry = *archive.entries[0];
  for (const Case& c : cases) {
    entry.EnableMacBinary1Detection(c.supportMB1);
    EXPECT_EQ(entry.z_MBHdrLevel(MemoryBlock::FromBytes(c.bytes)), c.level) << c.name;
  }
}

TEST(ZipMacBinaryTest, UnpacksMemberIntoBothForks) {
  struct Case {
    const char* name;
    bool macBinaryIII;
    std::uint8_t minimumVersion;
    std::size_t dataSize;
    std::size_t rsrcSize;
    std::uint16_t method;
  } cases[] = {
      {"MacBinary II, stored", false, 129, 300, 200, 0},
      {"MacBinary III", true, 129, 300, 200, 8},
      {"level 4", true, 131, 10, 5, 8},
      {"forks longer than a chunk", false, 129, 40000, 20000, 8},
      {"data fork of whole records", false, 129, 256, 70, 0},
      {"no data fork", false, 129, 0, 100, 8},
      {"no resource fork", false, 129, 128, 0, 8},
  };
  // A MacBinary member is the 128-byte header, then the data fork padded to a multiple of 128,
  // then the resource fork. The cases cover stored and deflated members, forks longer than one
  // read chunk, a data fork with no padding, and empty forks.
  for (const Case& c : cases) {
    fx::MacBinaryFields fields;
    fields.macBinaryIII = c.macBinaryIII;
    fields.minimumVersion = c.minimumVersion;
    std::string dataFork = pattern(c.dataSize, 1);
    std::string rsrcFork = pattern(c.rsrcSize, 2);
    std::string member = fx::macBinaryFile(fields, dataFork, rsrcFork);
    Archive archive = singleMember("file.bin", member, c.method);

    Forks forks = extractForks(*archive.entries[0]);
    EXPECT_TRUE(forks.ok) << c.name << ": " << archive.entries[0]->ErrorMessage();
    EXPECT_EQ(forks.data, dataFork) << c.name;
    EXPECT_EQ(forks.rsrc, rsrcFork) << c.name;
    ASSERT_TRUE(forks.header.has_value()) << c.name;
    // The returned header is the member's first 128 bytes unchanged, CRC included.
    EXPECT_EQ(forks.header->Bytes(), member.substr(0, 128)) << c.name;
  }
}

TEST(ZipMacBinaryTest, ResourceForkOfA300ByteDataForkStartsAt512) {
  std::string rsrcFork = pattern(90, 3);
  std::string member = fx::macBinaryFile({}, pattern(300, 4), rsrcFork);
  // The 300-byte data fork starts at 128 and is padded to 384 bytes, which puts the resource fork
  // at 128 + 384 = 512.
  ASSERT_EQ(member.substr(512), rsrcFork);
  Archive archive = singleMember("file.bin", member, 0);

  Forks forks = extractForks(*archive.entries[0]);
  ASSERT_TRUE(forks.ok) << archive.entries[0]->ErrorMessage();
  EXPECT_EQ(forks.rsrc, rsrcFork);
  // Only 300 bytes arrive, so the 84 padding bytes are cut from the data fork.
  EXPECT_EQ(forks.data.size(), 300u);
}

TEST(ZipMacBinaryTest, HeaderWithoutValidChecksumLeavesMemberAsPlainData) {
  struct Case {
    const char* name;
    std::size_t nameLength;
    bool supportMB1;
    bool unpacked;
  } cases[] = {
      {"MacBinary I not allowed", 10, false, false},
      {"MacBinary I allowed", 10, true, true},
      {"MacBinary I allowed, name of 40 bytes", 40, true, false},
  };
  for (const Case& c : cases) {
    fx::MacBinaryFields fields;
    fields.name = std::string(c.nameLength, 'm');
    std::string dataFork = pattern(50, 5);
    std::string rsrcFork = pattern(60, 6);
    std::string member = fx::corrupt(fx::macBinaryFile(fields, dataFork, rsrcFork), 124, 0);
    Archive archive = singleMember("file.bin", member);
    archive.entries[0]->EnableMacBinary1Detection(c.supportMB1);

    Forks forks = extractForks(*archive.entries[0]);
    ASSERT_TRUE(forks.ok) << c.name << ": " << archive.entries[0]->ErrorMessage();
    EXPECT_EQ(forks.header.has_value(), c.unpacked) << c.name;
    // When the header is refused, the whole member, header included, goes to the data fork and
    // nothing goes to the resource fork.
    EXPECT_EQ(forks.data, c.unpacked ? dataFork : member) << c.name;
    EXPECT_EQ(forks.rsrc, c.unpacked ? rsrcFork : "") << c.name;
  }
}

// Records what the engine announces instead of allocating it.
class AnnouncementRecorder : public StringWriter {
 public:
  // Does not call the base, so nothing is allocated. mLargest only keeps the largest size
  // announced, which lets a huge fork length be caught without using that memory.
  void PreAllocate(std::uint64_t size) override { mLargest = std::max(mLargest, size); }
  std::uint64_t mLargest = 0;
};

// 0x7FFFFF00 has its top bit clear, so the lengths are positive and pass the header checks. They
// are still far larger than the 428-byte member, so extraction must fail, and no announcement may
// exceed the member size.
TEST(ZipMacBinaryTest, ForkLengthsBeyondTheMemberFailWithoutAllocatingThem) {
  struct Case {
    const char* name;
    std::uint32_t dataLength;
    std::uint32_t rsrcLength;
    std::uint16_t method;
    std::string message;
  } cases[] = {
      // Unpacking stops after the header: a stored member then comes up
      // short, a deflated one leaves compressed data unread.
      {"resource fork, stored", 100, 0x7FFFFF00, 0, "Data appears to be corrupted"},
      {"resource fork, deflated", 100, 0x7FFFFF00, 8, "File corrupted"},
      {"data fork, stored", 0x7FFFFF00, 10, 0, "Data appears to be corrupted"},
      {"data fork, deflated", 0x7FFFFF00, 10, 8, "File corrupted"},
  };
  for (const Case& c : cases) {
    fx::MacBinaryFields fields;
    fields.dataLength = c.dataLength;
    fields.rsrcLength = c.rsrcLength;
    // The 300 bytes after the header hold a padded 100-byte data fork, so in the resource-fork
    // cases the data fork fits and only the resource fork runs past the end.
    std::string member = fx::macBinaryHeader(fields) + pattern(300, 7);
    Archive archive = singleMember("file.bin", member, c.method);
    AnnouncementRecorder data;
    AnnouncementRecorder rsrc;
    std::optional<MemoryBlock> header;

    EXPECT_FALSE(archive.entries[0]->Extract(true, &data, &rsrc, header)) << c.name;
    EXPECT_EQ(archive.entries[0]->ErrorMessage(), c.message) << c.name;
    EXPECT_LE(data.mLargest, member.size()) << c.name;
    EXPECT_LE(rsrc.mLargest, member.size()) << c.name;
  }
}

TEST_F(ZipMacTest, MacBinaryMemberBecomesFileWithSidecar) {
  fx::MacBinaryFields fields;
  fields.name = "doc.txt";
  fields.type = "TEXT";
  fields.creator = "R*ch";
  // 0x41 comes out as 0x40. Together with the low byte 0x20, the sidecar gets finderFlags 0x4020.
  fields.finderFlagsHigh = 0x41;  // the Finder's own bit 0x01 is dropped
  fields.finderFlagsLow = 0x20;
  fields.script = 0x80;
  // The script byte goes into the high byte and the extended flags into the low byte of
  // extendedFinderFlags, giving 0x8004.
  fields.extendedFlags = 0x04;
  fields.created = macTimeOf(kCreated);
  fields.modified = macTimeOf(kModified);
  std::string dataFork = pattern(300, 8);
  std::string rsrcFork = pattern(200, 9);
  std::string member = fx::macBinaryFile(fields, dataFork, rsrcFork);
  Archive archive = singleMember("doc.txt", member);
  ZipEntry& entry = *archive.entries[0];

  FolderItem withMac(path("doc.txt"));
  // The designated initializer leaves withMacData at its default. The first extraction unpacks the
  // forks, while the second turns that off.
  ASSERT_TRUE(entry.Extract(withMac, {.markExecutables = false})) << entry.ErrorMessage();
  EXPECT_EQ(contents(withMac.AbsolutePath()), dataFork);
  MacMetadata metadata = sidecarOf(withMac.AbsolutePath());
  EXPECT_EQ(metadata.resourceFork, rsrcFork);
  EXPECT_EQ(metadata.type, "TEXT");
  EXPECT_EQ(metadata.creator, "R*ch");
  EXPECT_EQ(metadata.finderFlags, 0x4020);
  EXPECT_EQ(metadata.extendedFinderFlags, 0x8004);
  // The modification date comes back as kModified exactly, so the engine undoes the local offset
  // that macTimeOf added.
  EXPECT_EQ(withMac.ModificationDate(), kModified);

  // The plain extraction goes into its own folder so that it does not overwrite the file just
  // checked.
  makeFolder("plain");
  FolderItem plain(path("plain/doc.txt"));
  ASSERT_TRUE(entry.Extract(plain, {.withMacData = false, .markExecutables = false})) << entry.ErrorMessage();
  // Without Mac data, the member is written byte for byte, MacBinary header and padding included,
  // and no sidecar is made.
  EXPECT_EQ(contents(plain.AbsolutePath()), member);
  EXPECT_TRUE(sidecarOf(plain.AbsolutePath()).IsEmpty());
}

TEST_F(ZipMacTest, AppleDoubleCompanionGivesDataFileItsMacData) {
  fx::AppleDoubleFields fields;
  fields.type = "TEXT";
  fields.creator = "R*ch";
  fields.finderFlags = 0x2144;
  fields.script = 0x80;
  fields.extendedFlags = 0x04;
  fields.resourceFork = pattern(600, 10);
  // The Unix extra field sits on the companion's central record, not on the data member's.
  Archive archive = withCompanion("hello, data fork", fx::appleDouble(fields),
                                  fx::unixExtraField(kCreated, kModified));
  ZipEntry& entry = *archive.entries[0];

  FolderItem file(path("a.txt"));
  ASSERT_TRUE(entry.Extract(file, {.markExecutables = false})) << entry.ErrorMessage();
  EXPECT_EQ(contents(file.AbsolutePath()), "hello, data fork");
  MacMetadata metadata = sidecarOf(file.AbsolutePath());
  EXPECT_EQ(metadata.resourceFork, fields.resourceFork);
  EXPECT_EQ(metadata.type, "TEXT");
  EXPECT_EQ(metadata.creator, "R*ch");
  // 0x2144 comes out as 0x2044. The same 0x0100 bit is cleared as on the MacBinary path.
  EXPECT_EQ(metadata.finderFlags, 0x2044);
  EXPECT_EQ(metadata.extendedFinderFlags, 0x8004);
  // The companion's Unix time wins over the member's DOS time.
  EXPECT_EQ(file.ModificationDate(), kModified);
}

TEST(ZipAppleDoubleTest, ResourceForkWhereverTheCompanionPutsIt) {
  struct Case {
    const char* name;
    std::size_t rsrcSize;
    std::size_t rsrcAt;
  } cases[] = {
      {"right after the Finder info, past the first 256 bytes", 600, 0},
      {"inside the first 256 bytes", 10, 0},
      {"after a gap beyond the first 256 bytes", 300, 1000},
      {"longer than a chunk", 40000, 0},
      {"empty", 0, 0},
  };
  // resourceForkAt 0 puts the fork right after the Finder info. Any other value places it at that
  // offset in the companion.
  for (const Case& c : cases) {
    fx::AppleDoubleFields fields;
    fields.type = "APPL";
    fields.creator = "VLMR";
    fields.resourceFork = pattern(c.rsrcSize, 11);
    fields.resourceForkAt = c.rsrcAt;
    std::string data = pattern(1000, 12);
    Archive archive = withCompanion(data, fx::appleDouble(fields));

    Forks forks = extractForks(*archive.entries[0]);
    ASSERT_TRUE(forks.ok) << c.name << ": " << archive.entries[0]->ErrorMessage();
    EXPECT_EQ(forks.data, data) << c.name;
    EXPECT_EQ(forks.rsrc, fields.resourceFork) << c.name;
    ASSERT_TRUE(forks.header.has_value()) << c.name;
    // Even without a MacBinary member, Extract builds a MacBinary-style header from the companion.
    // Type and creator are at 65, the data length at 83, and the resource length at 87.
    MemoryBlock header = bigEndian(*forks.header);
    EXPECT_EQ(header.StringValue(65, 8), "APPLVLMR") << c.name;
    EXPECT_EQ(header.UInt32Value(83), data.size()) << c.name;
    EXPECT_EQ(header.UInt32Value(87), c.rsrcSize) << c.name;
  }
}

TEST_F(ZipMacTest, DamagedCompanionFailsUnlessIgnored) {
  fx::AppleDoubleFields farFinderInfo;
  farFinderInfo.finderInfoAt = 300;
  farFinderInfo.minimumSize = 400;
  fx::AppleDoubleFields shortFinderInfo;
  shortFinderInfo.finderInfoLength = 16;
  fx::AppleDoubleFields wrongMagic;
  wrongMagic.magic = 0x00051600;

  struct Case {
    const char* name;
    std::string companion;
    std::string message;
  } cases[] = {
      {"Finder info at byte 300", fx::appleDouble(farFinderInfo),
       "Inaccessible AppleDouble FInfo entry"},
      {"Finder info of 16 bytes", fx::appleDouble(shortFinderInfo),
       "Invalid AppleDouble FInfo entry"},
      {"wrong magic", fx::appleDouble(wrongMagic), "Invalid AppleDouble header"},
      {"companion of 10 bytes", fx::appleDouble({}).substr(0, 10), "Invalid AppleDouble header"},
  };
  // The companion is padded to 400 bytes, so Finder info at 300 lies inside it. The error is
  // therefore not about a companion too short to hold it.
  ASSERT_EQ(cases[0].companion.size(), 400u);
  for (const Case& c : cases) {
    Archive archive = withCompanion("data", c.companion);
    ZipEntry& entry = *archive.entries[0];
    FolderItem file(path("a.txt"));

    // A damaged companion fails the whole extraction before any file is written.
    EXPECT_FALSE(entry.Extract(file, {.markExecutables = false})) << c.name;
    EXPECT_EQ(entry.ErrorMessage(), "Mac meta data is damaged: " + c.message) << c.name;
    EXPECT_FALSE(exists(file.AbsolutePath())) << c.name;

    // With ignoreBadMacData, only the data fork is written and the sidecar stays empty.
    EXPECT_TRUE(entry.Extract(file, {.markExecutables = false, .ignoreBadMacData = true})) << c.name;
    EXPECT_EQ(contents(file.AbsolutePath()), "data") << c.name;
    EXPECT_TRUE(sidecarOf(file.AbsolutePath()).IsEmpty()) << c.name;
    // The file is deleted so that the next case's exists check starts from nothing.
    file.Delete();
  }
}

TEST(ZipMacHeaderTest, GetMacBinaryHeader) {
  std::string macBinary = fx::macBinaryFile({}, pattern(300, 13), pattern(40, 14));
  fx::AppleDoubleFields fields;
  fields.type = "TEXT";
  Archive archive = openArchive(fx::ZipFixture()
                                    .add("wrapped.bin", macBinary)
                                    .add("plain.txt", pattern(500, 15))
                                    .add("short.txt", "under 128 bytes"));
  std::optional<MemoryBlock> header;

  ASSERT_TRUE(archive.entries[0]->GetMacBinaryHeader(header));
  EXPECT_EQ(header->Bytes(), macBinary.substr(0, 128));

  // A plain member of 500 bytes and one under 128 bytes both return false with no header and no
  // error. Reset clears the header so has_value shows whether this call set it.
  for (std::size_t i : {1u, 2u}) {
    header.reset();
    EXPECT_FALSE(archive.entries[i]->GetMacBinaryHeader(header)) << i;
    EXPECT_FALSE(header.has_value()) << i;
    EXPECT_EQ(archive.entries[i]->ErrorMessage(), "") << i;
  }

  // The data is 12 bytes, so the header built from the companion reports a data length of 12.
  Archive paired = withCompanion("twelve bytes", fx::appleDouble(fields));
  ASSERT_TRUE(paired.entries[0]->GetMacBinaryHeader(header));
  MemoryBlock companionHeader = bigEndian(*header);
  EXPECT_EQ(companionHeader.StringValue(65, 4), "TEXT");
  EXPECT_EQ(companionHeader.UInt32Value(83), 12u);

  fx::AppleDoubleFields damaged;
  damaged.finderInfoLength = 8;
  Archive broken = withCompanion("data", fx::appleDouble(damaged));
  // Unlike a plain member, a damaged companion sets an error message.
  EXPECT_FALSE(broken.entries[0]->GetMacBinaryHeader(header));
  EXPECT_EQ(broken.entries[0]->ErrorMessage(),
            "Mac meta data is damaged: Invalid AppleDouble FInfo entry");
}

TEST_F(ZipMacTest, AppliesDatesOnlyWithAModificationDate) {
  Archive archive = singleMember("x", "y");
  ZipEntry& entry = *archive.entries[0];
  FolderItem file(makeFile("doc.txt"));
  // A known date is set first, so it shows whether the next call changed it.
  ASSERT_TRUE(file.SetModificationDate(1000000000));

  fx::MacBinaryFields fields;
  fields.name = "doc.txt";
  fields.created = macTimeOf(kCreated);
  // This header has a creation time but no modification time, and the file keeps its earlier date.
  entry.ApplyMacBinaryInformation(file, MemoryBlock::FromBytes(fx::macBinaryHeader(fields)));
  EXPECT_EQ(file.ModificationDate(), 1000000000);

  fields.modified = macTimeOf(kModified);
  entry.ApplyMacBinaryInformation(file, MemoryBlock::FromBytes(fx::macBinaryHeader(fields)));
  EXPECT_EQ(file.ModificationDate(), kModified);

  FolderItem missing(path("missing.txt"));
  // For a file that does not exist, the call creates neither the file nor a ._ sidecar next to it.
  entry.ApplyMacBinaryInformation(missing, MemoryBlock::FromBytes(fx::macBinaryHeader(fields)));
  EXPECT_FALSE(exists(missing.AbsolutePath()));
  EXPECT_FALSE(exists(path("._missing.txt")));
}

TEST_F(ZipMacTest, MacDataLandsOnTheFileRenamedToItsMacName) {
  Archive archive = singleMember("a-b.txt", "y");
  ZipEntry& entry = *archive.entries[0];
  entry.EnableFileLocking(true);
  FolderItem file(makeFile("a-b.txt"));
  fx::MacBinaryFields fields;
  // A slash in the Mac name becomes a colon in the file name. The file is renamed, and the sidecar
  // and lock follow it to the new path.
  fields.name = "a/b.txt";
  fields.protectedFlag = 1;

  entry.ApplyMacBinaryInformation(file, MemoryBlock::FromBytes(fx::macBinaryHeader(fields)));
  // The FolderItem itself follows the rename, so Name() reports the new name.
  EXPECT_EQ(file.Name(), "a:b.txt");
  EXPECT_FALSE(exists(path("a-b.txt")));
  // The type check uses TEXT, which is what a header built without a type gives in this file.
  EXPECT_EQ(sidecarOf(path("a:b.txt")).type, "TEXT");
  EXPECT_TRUE(velmar::test::immutableFlag(path("a:b.txt")));
}

TEST_F(ZipMacTest, LocksOnlyProtectedFilesWhenAsked) {
  struct Case {
    const char* name;
    bool folder;
    bool lockFiles;
    std::uint8_t protectedFlag;
    bool locked;
  } cases[] = {
      {"protected file, locking on", false, true, 1, true},
      {"protected file, locking off", false, false, 1, false},
      {"unprotected file, locking on", false, true, 0, false},
      {"protected folder, locking on", true, true, 1, false},
  };
  Archive archive = singleMember("x", "y");
  ZipEntry& entry = *archive.entries[0];
  // Each case gets a fresh name, item1 to item4, so earlier locked items do not interfere. The
  // locking setting is set again on the shared entry every time.
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "item" + std::to_string(++n);
    FolderItem item(c.folder ? makeFolder(name) : makeFile(name));
    fx::MacBinaryFields fields;
    fields.name = name;
    fields.protectedFlag = c.protectedFlag;
    entry.EnableFileLocking(c.lockFiles);
    entry.ApplyMacBinaryInformation(item, MemoryBlock::FromBytes(fx::macBinaryHeader(fields)));

    // An item is locked only when it is a file, locking is enabled, and its header is marked
    // protected.
    EXPECT_EQ(velmar::test::immutableFlag(item.AbsolutePath()), c.locked) << c.name;
    // Folders take no type and creator.
    EXPECT_EQ(item.MacType(), c.folder ? std::string(4, '\0') : "TEXT") << c.name;
  }
}

}  // namespace
}  // namespace velmar
