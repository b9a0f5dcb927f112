// Tests of ZipEntry: the central record, what it extracts, extra fields, companions, limits, errors and DOS times.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/BinaryStream.h"
#include "platform/Exceptions.h"
#include "support/ZipFixture.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipEntry.h"
#include "zip/ZipEntryBuilder.h"
#include "zip/ZipExtraField.h"

namespace velmar {
namespace {

using testing::makeEntry;

TEST(ZipEntryTest, ReadsTheCentralRecord) {
  auto d = std::make_shared<ZipArchiveData>();
  const auto entry = makeEntry(d, "bin/tool", [](ZipConfig::LongFileHeader& h) {
    h.versionMadeBy = 0x0B14;
    h.flags = 0x0809;
    h.method = 8;
    h.crc32 = 0xCAFEBABE;
    h.compressedSize = 0x80000001;
    h.uncompressedSize = 0xFFFFFFFF;
    h.internalAttributes = 0x0003;
    h.externalAttributes = 0x81ED0002;
  });
  // The OS is the high byte of versionMadeBy: 0x0B14 gives 11.
  EXPECT_EQ(entry->OSMadeBy(), 11);
  EXPECT_EQ(entry->CompressionMethod(), 8);
  EXPECT_EQ(entry->CRC32(), 0xCAFEBABEu);
  EXPECT_EQ(entry->CompressedSize(), 0x80000001u);
  // An uncompressed size of 0xFFFFFFFF reads as kUnknownSize rather than as a number.
  EXPECT_EQ(entry->Size(), ZipEntry::kUnknownSize);
  // The external attributes come back as a signed 32-bit value, so 0x81ED0002 is negative.
  EXPECT_EQ(entry->ExternalFileAttributes(), static_cast<std::int32_t>(0x81ED0002));
  // Bit 0 of the flags (set in 0x0809) marks encryption; bit 0 of the internal attributes (set in
  // 0x0003) marks a text file.
  EXPECT_TRUE(entry->IsEncrypted());
  EXPECT_TRUE(entry->IsTextFile());
  EXPECT_EQ(entry->ErrorMessage(), "");
}

TEST(ZipEntryTest, ExtractsOnlyPlainStoredOrDeflatedFiles) {
  struct Case {
    std::string name;
    std::uint16_t method;
    std::uint16_t flags;
    bool can;
  };
  // Only methods 0 and 8 extract, and only without the encryption flag (1) or a name ending in
  // "/"; flags 0x0808, lacking bit 0, do not block extraction.
  const Case cases[] = {
      {"stored", 0, 0, true},     {"deflated", 8, 0x0808, true}, {"bzip2", 12, 0, false},
      {"encrypted", 8, 1, false}, {"folder/", 0, 0, false},
  };
  auto d = std::make_shared<ZipArchiveData>();
  for (const Case& c : cases) {
    const auto entry = makeEntry(d, c.name, [&](auto& h) {
      h.method = c.method;
      h.flags = c.flags;
    });
    EXPECT_EQ(entry->CanExtract(), c.can) << c.name;
  }
}

TEST(ZipEntryTest, SharesTheEmptyExtraFieldAndInsistsOnLockedOnes) {
  auto d = std::make_shared<ZipArchiveData>();
  // Entries built without an extra field all return the one empty field held by the archive state.
  EXPECT_EQ(makeEntry(d, "a")->ExtraFieldInCentralDir(), d->emptyExtraField);

  auto unlocked = std::make_shared<ZipExtraField>(d, "");
  const auto misused = makeEntry(d, "b", {}, unlocked);
  // A field handed over unlocked is refused when read, and accepted once it is locked.
  EXPECT_THROW(misused->ExtraFieldInCentralDir(), RuntimeError);
  unlocked->Lock();
  EXPECT_EQ(misused->ExtraFieldInCentralDir(), unlocked);
}

TEST(ZipEntryTest, WritingSideChangesOnlyItsFields) {
  auto d = std::make_shared<ZipArchiveData>();
  d->setArchiveEncoding(TextEncoding::DOSLatinUS());
  const auto entry = makeEntry(d, "a.txt", [](auto& h) {
    h.versionMadeBy = 0x0014;
    h.internalAttributes = 0x0002;
  });

  entry->SetComment("caf\xC3\xA9");
  // The comment is stored in the archive's encoding, where UTF-8 é becomes the single DOS Latin US
  // byte 0x82, while Comment() gives back UTF-8.
  EXPECT_EQ(entry->z_origEncodedComment(), "caf\x82");
  EXPECT_EQ(entry->Comment(), "caf\xC3\xA9");
  EXPECT_TRUE(d->dirty);

  entry->SetOSMadeBy(3);
  EXPECT_EQ(entry->OSMadeBy(), 3);
  // Only the high byte of versionMadeBy, at offset 4 of the record, changes: 0x0014 becomes
  // 0x0314.
  EXPECT_EQ(entry->z_Header().UInt16Value(4), 0x0314);
  // The Unix mode lives in the high 16 bits of the external attributes; ShiftRight16 undoes
  // ShiftLeft16.
  entry->SetExternalFileAttributes(ZipArchiveData::ShiftLeft16(0120777));
  EXPECT_EQ(ZipArchiveData::ShiftRight16(entry->ExternalFileAttributes()), 0120777u);
  entry->SetTextFileFlag(true);
  // SetTextFileFlag sets or clears bit 0 only; bit 1 of 0x0002 stays as it was.
  EXPECT_EQ(entry->z_Header().UInt16Value(ZipFormat::kCentralInternalAttributesOffset), 0x0003);
  entry->SetTextFileFlag(false);
  EXPECT_EQ(entry->z_Header().UInt16Value(ZipFormat::kCentralInternalAttributesOffset), 0x0002);

  // Cleared so the next check shows that setting the extra field marks the archive dirty.
  d->dirty = false;
  auto field =
      std::make_shared<ZipExtraField>(d, testing::le16(0x5855) + testing::le16(8) + std::string(8, '\1'));
  // Setting the field locks it, and the record's extra length becomes 12: a 4-byte block header
  // plus 8 bytes of data.
  entry->SetExtraFieldInCentralDir(field);
  EXPECT_TRUE(field->IsLocked());
  EXPECT_EQ(entry->ExtraFieldInCentralDir(), field);
  EXPECT_EQ(entry->z_Header().UInt16Value(ZipFormat::kCentralExtraLengthOffset), 12);
  EXPECT_TRUE(d->dirty);
  // nullptr stores an empty field, so the getter still returns one and the length drops to 0.
  entry->SetExtraFieldInCentralDir(nullptr);
  EXPECT_EQ(entry->ExtraFieldInCentralDir()->AsData(), "");
  EXPECT_EQ(entry->z_Header().UInt16Value(ZipFormat::kCentralExtraLengthOffset), 0);
}

TEST(ZipEntryTest, LinksTheAppleDoubleCompanion) {
  auto d = std::make_shared<ZipArchiveData>();
  const auto data = makeEntry(d, "a.txt");
  const auto companion = makeEntry(d, "__MACOSX/._a.txt");
  data->z_setAppleDoubleEntry(companion);
  EXPECT_EQ(data->z_appleDoubleEntry(), companion);
  EXPECT_TRUE(companion->z_isTheAppleDoubleEntry());
  EXPECT_FALSE(data->z_isTheAppleDoubleEntry());
}

// The archive state keeps the pairing: it must let go of a companion with
// its data member, also along a chain of companions, so that no entry keeps
// the state alive after the list is emptied.
TEST(ZipEntryTest, ReleasesCompanionsWithTheirDataMember) {
  auto d = std::make_shared<ZipArchiveData>();
  auto data = makeEntry(d, "a");
  auto companion = makeEntry(d, "._a");
  auto companionsCompanion = makeEntry(d, "._._a");
  // The chain runs data, companion, companion's companion; once the local handles go, only the
  // pairing keeps the last one alive.
  data->z_setAppleDoubleEntry(companion);
  companion->z_setAppleDoubleEntry(companionsCompanion);
  const std::weak_ptr<ZipEntry> watched = companionsCompanion;
  companion.reset();
  companionsCompanion.reset();
  EXPECT_FALSE(watched.expired());
  // Releasing the data member releases the whole chain and empties the state's pairing list.
  data.reset();
  EXPECT_TRUE(watched.expired());
  EXPECT_TRUE(d->appleDoubleEntries.empty());

  const auto relinked = makeEntry(d, "b");
  relinked->z_setAppleDoubleEntry(makeEntry(d, "._b"));
  // Unlinking with nullptr also drops the pairing from the state.
  relinked->z_setAppleDoubleEntry(nullptr);
  EXPECT_EQ(relinked->z_appleDoubleEntry(), nullptr);
  EXPECT_TRUE(d->appleDoubleEntries.empty());
}

// The record's length fields hold 16 bits; longer parts would be written wrongly.
TEST(ZipEntryTest, RefusesPartsLongerThanTheRecordCanHold) {
  auto d = std::make_shared<ZipArchiveData>();
  const std::string longest(0xFFFF, 'n');
  MemoryBlock header(ZipConfig::LongFileHeader::kSize);
  // 0xFFFF, the largest 16-bit length, is accepted for name and comment alike; one byte more
  // throws.
  EXPECT_NO_THROW(ZipEntry(d, header, longest, nullptr, longest));
  EXPECT_THROW(ZipEntry(d, header, longest + "n", nullptr, ""), RuntimeError);
  const auto entry = makeEntry(d, "a");
  EXPECT_THROW(entry->SetComment(longest + "c"), RuntimeError);
  entry->SetComment(longest);
  // An accepted comment is stored as given, and the name stays as constructed.
  EXPECT_EQ(entry->z_origEncodedComment(), longest);
  EXPECT_EQ(entry->z_origEncodedName(), "a");
}

TEST(ZipEntryTest, NamesCompressionErrors) {
  auto d = std::make_shared<ZipArchiveData>();
  const auto entry = makeEntry(d, "a");
  const std::pair<std::int32_t, const char*> cases[] = {
      {-1, "Incomplete"}, {-3, "Damaged"}, {-2, "Deflation error: -2"}, {-5, "Deflation error: -5"}};
  for (const auto& [code, message] : cases) {
    entry->z_setError(code);
    EXPECT_EQ(entry->ErrorMessage(), message);
  }
}

class ZipLocalExtraFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::FixtureMember first;
    first.name = "a.txt";
    first.data = "hello";
    // A 12-byte ZipIt short block ("ZPIT", type, creator) only in the local header; the central
    // header gets a different block, so finding the type shows the local one was read.
    first.localExtra = testing::le16(ZipFormat::kZipItShortId) + testing::le16(12) + "ZPITTEXTttxt";
    first.centralExtra = testing::le16(0x5855) + testing::le16(8) + std::string(8, '\1');
    fixture.add(first).add("b.txt", "no extra", 0);
    // No archive is opened: entries read straight from a stream over the fixture's bytes.
    d->zipStream = BinaryStream::OverMemory(fixture.bytes());
  }

  std::shared_ptr<ZipEntry> entryAt(std::uint32_t localHeaderOffset) {
    return makeEntry(d, "a.txt", [&](auto& h) { h.localHeaderOffset = localHeaderOffset; });
  }

  testing::ZipFixture fixture;
  std::shared_ptr<ZipArchiveData> d = std::make_shared<ZipArchiveData>();
};

TEST_F(ZipLocalExtraFieldTest, ReadsTheLocalHeadersFieldAndKeepsThePosition) {
  // Position 7 is set beforehand to show that ExtraField puts the stream back after reading the
  // local header.
  d->zipStream->SetPosition(7);
  const auto field = entryAt(fixture.localHeaderOffsets()[0])->ExtraField();
  ASSERT_TRUE(field);
  EXPECT_TRUE(field->IsLocked());
  std::string type;
  std::string creator;
  std::string name;
  EXPECT_TRUE(field->GetTypeCreatorName(type, creator, name));
  EXPECT_EQ(type + creator, "TEXTttxt");
  EXPECT_EQ(d->zipStream->Position(), 7u);

  // A member without a local extra gives an empty field, not null.
  const auto none = entryAt(fixture.localHeaderOffsets()[1])->ExtraField();
  ASSERT_TRUE(none);
  EXPECT_EQ(none->AsData(), "");
}

TEST_F(ZipLocalExtraFieldTest, FailsWithoutALocalHeader) {
  // One byte past a real header, two bytes before the end, and far beyond the file: none of these
  // starts with a local header signature.
  const std::uint32_t offsets[] = {static_cast<std::uint32_t>(fixture.localHeaderOffsets()[0] + 1),
                                   static_cast<std::uint32_t>(fixture.bytes().size() - 2), 0x7FFFFFF0};
  for (std::uint32_t offset : offsets) {
    d->zipStream->SetPosition(5);
    const auto entry = entryAt(offset);
    EXPECT_EQ(entry->ExtraField(), nullptr) << offset;
    EXPECT_EQ(entry->ErrorMessage(),
              "Invalid Local File Header signature (archive appears to be severely corrupted)");
    EXPECT_EQ(d->zipStream->Position(), 5u);
  }
  // With the stream gone, the entry reports the archive closed instead of a signature error.
  d->zipStream.reset();
  const auto closed = entryAt(0);
  EXPECT_EQ(closed->ExtraField(), nullptr);
  EXPECT_EQ(closed->ErrorMessage(), "Archive is closed");
}

// Runs with a fixed time zone so local times have known UTC values.
class ZipEntryTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The TZ in force before the test is saved so TearDown can restore it, or unset it if there
    // was none; tzset makes the C library reread it.
    if (const char* tz = ::getenv("TZ")) mSavedTZ = tz;
  }
  void TearDown() override {
    if (mSavedTZ) {
      ::setenv("TZ", mSavedTZ->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  static void useZone(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
  }

  std::optional<std::string> mSavedTZ;
};

TEST_F(ZipEntryTimeTest, ReadsDosDateAndTimeAsLocalTime) {
  useZone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    std::uint16_t date;
    std::uint16_t time;
    std::optional<std::int64_t> seconds;
  };
  // DOS dates pack years since 1980 in bits 15-9, the month in 8-5 and the day in 4-0, and times
  // pack hours in 15-11, minutes in 10-5 and halved seconds in 4-0: 0x48E1 gives 36, 7, 1 (1 July
  // 2016) and 0x6000 gives 12:00:00, while an all-zero date and time gives no time.
  const Case cases[] = {
      {0x0021, 0x0000, 315529200},   // 1 January 1980 00:00:00 CET
      {0x48E1, 0x6000, 1467367200},  // 1 July 2016 12:00:00 CEST
      {0x4964, 0x6DBD, 1478263558},  // 4 November 2016 13:45:58 CET
      {0x0000, 0x0000, std::nullopt},
      // Fields out of range carry over, as with mktime.
      {0x03A1, 0x0000, 378687600},   // month 13 of 1981: 1 January 1982
      {0x4860, 0x0000, 1456700400},  // 0 March 2016: 29 February
      {0x48E1, 0xC000, 1467410400},  // 24:00 on 1 July 2016: 2 July 00:00 CEST
      {0x48E1, 0x67FF, 1467371042},  // 12:63:62: 13:04:02
  };
  auto d = std::make_shared<ZipArchiveData>();
  for (const Case& c : cases) {
    const auto entry = makeEntry(d, "a", [&](auto& h) {
      h.date = c.date;
      h.time = c.time;
    });
    EXPECT_EQ(entry->Time(), c.seconds) << c.date << " " << c.time;
  }
}

// 02:30 on the night the clocks go forward does not exist: it counts as
// 03:30 summer time. On the night they go back it comes twice: the first
// counts. East and west of Greenwich alike.
TEST_F(ZipEntryTimeTest, ReadsTimesAroundClockChangesOneWay) {
  struct Case {
    const char* zone;
    std::uint16_t date;
    std::uint16_t time;
    std::int64_t seconds;
  };
  const Case cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", 0x487B, 0x13C0, 1459042200},  // 27 March 2016 03:30 CEST
      {"CET-1CEST,M3.5.0,M10.5.0/3", 0x495E, 0x13C0, 1477787400},  // 30 October 2016 02:30 CEST
      {"EST5EDT,M3.2.0,M11.1.0", 0x486D, 0x13C0, 1457854200},      // 13 March 2016 03:30 EDT
      {"EST5EDT,M3.2.0,M11.1.0", 0x4966, 0x0BC0, 1478410200},      // 6 November 2016 01:30 EDT
      {"EST5EDT,M3.2.0,M11.1.0", 0x48E1, 0x6000, 1467388800},      // 1 July 2016 12:00 EDT
      {"EST5EDT,M3.2.0,M11.1.0", 0x482F, 0x4000, 1452862800},      // 15 January 2016 08:00 EST
  };
  auto d = std::make_shared<ZipArchiveData>();
  for (const Case& c : cases) {
    // The zone is set per case before the entry is built, since Time() reads the fields as local
    // time in the current zone.
    useZone(c.zone);
    const auto entry = makeEntry(d, "a", [&](auto& h) {
      h.date = c.date;
      h.time = c.time;
    });
    EXPECT_EQ(entry->Time(), c.seconds) << c.zone << " " << c.date << " " << c.time;
  }
}

TEST_F(ZipEntryTimeTest, GivesTheMachinesOffsetFromUTC) {
  useZone("XYZ-5:30");
  // POSIX TZ offsets count west as positive, so XYZ-5:30 is 5 h 30 east of UTC (+330 minutes) and
  // ABC+3 is 180 minutes west.
  EXPECT_EQ(ZipEntry::UTCOffsetInMinutes(), 330);
  useZone("ABC+3");
  EXPECT_EQ(ZipEntry::UTCOffsetInMinutes(), -180);
}

}  // namespace
}  // namespace velmar
