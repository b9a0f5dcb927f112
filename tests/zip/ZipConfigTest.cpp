// Tests of the header records: their fields at the record offsets, both byte orders, round trips, wrong lengths.
#include "zip/ZipConfig.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Exceptions.h"

namespace velmar::ZipConfig {
namespace {

// Writes the first count bytes as uppercase hex, two digits each, stopping early at the end of the
// string: "PK" gives "504B".
std::string hexPrefix(const std::string& bytes, std::size_t count) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < count && i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

LongFileHeader sampleLongHeader() {
  LongFileHeader h;
  h.signature = ZipFormat::kCentralHeaderSignature;
  h.versionMadeBy = 0x0314;
  h.versionNeeded = 20;
  h.flags = 0x0808;
  h.method = 8;
  h.time = 0x1234;
  h.date = 0x5678;
  h.crc32 = 0xCAFEBABE;
  h.compressedSize = 100;
  h.uncompressedSize = 0xFFFFFFFF;
  h.nameLength = 7;
  h.extraLength = 12;
  h.commentLength = 3;
  h.diskNumberStart = 0;
  h.internalAttributes = 1;
  h.externalAttributes = 0x81A40000;
  h.localHeaderOffset = 0x01020304;
  return h;
}

TEST(ZipConfigTest, LongHeaderSerialisesInBothByteOrders) {
  const LongFileHeader h = sampleLongHeader();
  // true selects little-endian output; the false form writes each field high byte first, as the
  // reversed signature shows.
  const std::string le = h.StringValue(true);
  const std::string be = h.StringValue(false);
  ASSERT_EQ(le.size(), LongFileHeader::kSize);
  ASSERT_EQ(be.size(), LongFileHeader::kSize);
  EXPECT_EQ(hexPrefix(le, 4), "504B0102");
  EXPECT_EQ(hexPrefix(be, 4), "02014B50");
  // Offsets of the central record: method at 10, CRC at 16, external attributes at 38, offset at 42.
  EXPECT_EQ(hexPrefix(le.substr(10), 2), "0800");
  // 0xCAFEBABE written low byte first.
  EXPECT_EQ(hexPrefix(le.substr(16), 4), "BEBAFECA");
  // 0x81A40000 gives 00 00 A4 81.
  EXPECT_EQ(hexPrefix(le.substr(38), 4), "0000A481");
  EXPECT_EQ(hexPrefix(le.substr(42), 4), "04030201");
  // StringValue leaves the structure as it was.
  EXPECT_EQ(h.signature, ZipFormat::kCentralHeaderSignature);
}

TEST(ZipConfigTest, HeadersSurviveARoundTripInEitherOrder) {
  for (const bool littleEndian : {true, false}) {
    const LongFileHeader original = sampleLongHeader();
    LongFileHeader copy;
    // Each order must read back what it wrote; both are then compared in little-endian form so any
    // lost field shows.
    copy.SetStringValue(littleEndian, original.StringValue(littleEndian));
    EXPECT_EQ(copy.StringValue(true), original.StringValue(true));

    ShortFileHeader local;
    local.signature = ZipFormat::kLocalHeaderSignature;
    local.flags = 8;
    local.crc32 = 0x11223344;
    local.extraLength = 0x0102;
    ShortFileHeader localCopy;
    localCopy.SetStringValue(littleEndian, local.StringValue(littleEndian));
    EXPECT_EQ(localCopy.StringValue(true), local.StringValue(true));
    EXPECT_EQ(localCopy.crc32, 0x11223344u);
  }
}

TEST(ZipConfigTest, ShortHeaderFieldsLieAtTheLocalRecordOffsets) {
  ShortFileHeader h;
  h.signature = ZipFormat::kLocalHeaderSignature;
  h.compressedSize = 0xAABBCCDD;
  h.nameLength = 5;
  h.extraLength = 9;
  const std::string bytes = h.StringValue(true);
  ASSERT_EQ(bytes.size(), ShortFileHeader::kSize);
  EXPECT_EQ(hexPrefix(bytes, 4), "504B0304");
  EXPECT_EQ(hexPrefix(bytes.substr(18), 4), "DDCCBBAA");
  // Name length 5 at offset 26 and extra length 9 at 28, each 16 bits, low byte first.
  EXPECT_EQ(hexPrefix(bytes.substr(26), 4), "05000900");
}

TEST(ZipConfigTest, EndianSwapIsItsOwnInverse) {
  LongFileHeader h = sampleLongHeader();
  h.EndianSwap();
  // EndianSwap reverses each field in place: signature 0x02014B50 reads 0x504B0102 and
  // versionMadeBy 0x0314 reads 0x1403, and a second swap restores them.
  EXPECT_EQ(h.signature, 0x504B0102u);
  EXPECT_EQ(h.versionMadeBy, 0x1403);
  h.EndianSwap();
  EXPECT_EQ(h.StringValue(true), sampleLongHeader().StringValue(true));
}

TEST(ZipConfigTest, WrongRecordLengthIsRejected) {
  LongFileHeader h;
  // 45 bytes is one short of the 46-byte central record, so SetStringValue throws rather than
  // reading part of a header.
  EXPECT_THROW(h.SetStringValue(true, std::string(45, '\0')), OutOfBoundsError);
}

}  // namespace
}  // namespace velmar::ZipConfig
