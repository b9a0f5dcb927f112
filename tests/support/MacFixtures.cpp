// Hand-made Mac data for tests: MacBinary headers with their CRC, AppleDouble files and the Unix extra field.
#include "support/MacFixtures.h"

#include <algorithm>
#include <stdexcept>

#include "platform/AppleDoubleLayout.h"
#include "platform/MemoryBlock.h"
#include "support/ZipFixture.h"
#include "zip/MacBinaryLayout.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipEntry.h"
#include "zip/ZipExtraField.h"

namespace velmar::testing {
namespace {

// Offset just past the AppleDouble header and its two entry descriptors. The Finder info goes here
// unless a test asks for another place.
constexpr std::size_t kAppleDoubleDescriptorsEnd =
    AppleDoubleLayout::kHeaderSize + 2 * AppleDoubleLayout::kDescriptorSize;

// Pads with NUL bytes or cuts to exactly four bytes; for example, a three-letter code gets one
// NUL.
std::string fourBytes(std::string code) {
  code.resize(4, '\0');
  return code;
}

}  // namespace

// CRC-16 with polynomial 0x1021, starting at 0, most significant bit first, with no final xor.
// Each byte is xored into the high half and then shifted out bit by bit. An empty input gives 0.
std::uint16_t macBinaryCrc(std::string_view bytes) {
  std::uint16_t crc = 0;
  for (unsigned char byte : bytes) {
    crc ^= static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) != 0 ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                : static_cast<std::uint16_t>(crc << 1);
    }
  }
  return crc;
}

std::string withMacBinaryCrc(std::string header) {
  MemoryBlock block = MemoryBlock::FromBytes(header);
  block.SetLittleEndian(false);
  // The CRC covers the first 124 bytes and is stored big-endian in bytes 124 and 125. Anything
  // after them is left as given.
  block.SetUInt16Value(124, macBinaryCrc(std::string_view(header).substr(0, 124)));
  return block.Bytes();
}

std::string macBinaryHeader(const MacBinaryFields& fields) {
  // The name must fit the 63 bytes between its one-byte length field and the type at offset 65.
  if (fields.name.size() > 63) throw std::invalid_argument("MacBinary names hold 63 bytes");
  // The block starts zeroed, so every byte not set below stays 0. Numbers are written big-endian.
  MemoryBlock block(MacBinaryLayout::kMacHeaderSize);
  block.SetLittleEndian(false);
  block.SetUInt8Value(1, static_cast<std::uint8_t>(fields.name.size()));  // name length
  block.SetStringValue(2, fields.name);
  block.SetStringValue(65, fourBytes(fields.type));
  block.SetStringValue(69, fourBytes(fields.creator));
  block.SetUInt8Value(73, fields.finderFlagsHigh);
  block.SetUInt8Value(81, fields.protectedFlag);
  block.SetUInt32Value(83, fields.dataLength);
  block.SetUInt32Value(87, fields.rsrcLength);
  block.SetUInt32Value(91, fields.created);
  block.SetUInt32Value(95, fields.modified);
  block.SetUInt8Value(101, fields.finderFlagsLow);
  // The signature is written only for MacBinary III headers.
  if (fields.macBinaryIII) block.SetStringValue(102, "mBIN");
  block.SetUInt8Value(106, fields.script);
  block.SetUInt8Value(107, fields.extendedFlags);
  block.SetUInt8Value(122, 129);  // version that wrote the file
  block.SetUInt8Value(123, fields.minimumVersion);
  return withMacBinaryCrc(block.Bytes());
}

std::string macBinaryFile(MacBinaryFields fields, const std::string& dataFork,
                          const std::string& rsrcFork) {
  // The lengths always come from the forks given and override those in fields, which is why fields
  // is taken by value.
  fields.dataLength = static_cast<std::uint32_t>(dataFork.size());
  fields.rsrcLength = static_cast<std::uint32_t>(rsrcFork.size());
  std::string paddedData = dataFork;
  // Only the data fork is padded to the MacBinary block size; the resource fork ends the file.
  paddedData.resize(MacBinaryLayout::paddedToMacBlock(dataFork.size()), '\0');
  return macBinaryHeader(fields) + paddedData + rsrcFork;
}

std::string appleDouble(const AppleDoubleFields& fields) {
  // The Finder info area is 32 bytes wide whatever length its descriptor claims.
  constexpr std::size_t kFinderInfoArea = 32;
  // A zero offset means the default place: the Finder info right after the descriptors, and the
  // resource fork right after the 32-byte Finder info area.
  std::size_t finderInfoAt =
      fields.finderInfoAt != 0 ? fields.finderInfoAt : kAppleDoubleDescriptorsEnd;
  std::size_t rsrcAt =
      fields.resourceForkAt != 0 ? fields.resourceForkAt : finderInfoAt + kFinderInfoArea;
  // The block reaches the furthest of three points: the end of the Finder info area, the end of
  // the resource fork, and minimumSize. For example, a 10-byte fork at the default place ends the
  // block at rsrcAt + 10 unless minimumSize is larger.
  std::size_t size = std::max(
      {finderInfoAt + kFinderInfoArea, rsrcAt + fields.resourceFork.size(), fields.minimumSize});
  MemoryBlock block(size);
  block.SetLittleEndian(false);
  // The magic comes from fields so tests can write a wrong one; the other header values are fixed.
  block.SetUInt32Value(0, fields.magic);
  block.SetUInt32Value(4, 0x00020000);  // version 2
  block.SetUInt16Value(24, 2);          // entry count
  block.SetUInt32Value(26, 9);          // Finder info: id, offset, length
  block.SetUInt32Value(30, static_cast<std::uint32_t>(finderInfoAt));
  // Written as given, so a test can claim a length that differs from the 32-byte area.
  block.SetUInt32Value(34, fields.finderInfoLength);
  block.SetUInt32Value(38, 2);  // resource fork: id, offset, length
  block.SetUInt32Value(42, static_cast<std::uint32_t>(rsrcAt));
  block.SetUInt32Value(46, static_cast<std::uint32_t>(fields.resourceFork.size()));
  // Type, creator and flags fill the start of the Finder info; script and extended flags sit at
  // offsets 24 and 25 within it.
  block.SetStringValue(finderInfoAt, fourBytes(fields.type));
  block.SetStringValue(finderInfoAt + 4, fourBytes(fields.creator));
  block.SetUInt16Value(finderInfoAt + 8, fields.finderFlags);
  block.SetUInt8Value(finderInfoAt + 24, fields.script);  // in the extended Finder info
  block.SetUInt8Value(finderInfoAt + 25, fields.extendedFlags);
  block.SetStringValue(rsrcAt, fields.resourceFork);
  return block.Bytes();
}

std::string unixExtraField(std::uint32_t accessTime, std::uint32_t modificationTime) {
  // Header id 0x5855 and a data length of 8 come before the two 32-bit little-endian times, making
  // 12 bytes in all.
  return le16(0x5855) + le16(8) + le32(accessTime) + le32(modificationTime);
}

// Walks the central directory from centralOffset, one record per entry. It stops once a whole
// fixed header no longer fits, or once a signature is not that of a central header, such as the
// end record.
std::vector<std::shared_ptr<ZipEntry>> centralEntries(const std::shared_ptr<ZipArchiveData>& d,
                                                      const std::string& archive,
                                                      std::size_t centralOffset) {
  std::vector<std::shared_ptr<ZipEntry>> entries;
  std::size_t pos = centralOffset;
  while (pos + ZipConfig::LongFileHeader::kSize <= archive.size()) {
    MemoryBlock header = MemoryBlock::FromBytes(
        std::string_view(archive).substr(pos, ZipConfig::LongFileHeader::kSize));
    if (header.UInt32Value(0) != ZipFormat::kCentralHeaderSignature) break;
    // Name, extra field and comment follow the fixed header in that order, each as long as its
    // length field says.
    std::size_t nameAt = pos + ZipConfig::LongFileHeader::kSize;
    std::size_t extraAt = nameAt + header.UInt16Value(ZipFormat::kCentralNameLengthOffset);
    std::size_t commentAt = extraAt + header.UInt16Value(ZipFormat::kCentralExtraLengthOffset);
    std::size_t end = commentAt + header.UInt16Value(ZipFormat::kCentralCommentLengthOffset);
    std::shared_ptr<ZipExtraField> extra;
    // An entry whose extra field is empty gets a null extra-field pointer.
    if (commentAt > extraAt) {
      extra = std::make_shared<ZipExtraField>(d, archive.substr(extraAt, commentAt - extraAt));
      extra->Lock();
    }
    entries.push_back(std::make_shared<ZipEntry>(d, std::move(header),
                                                 archive.substr(nameAt, extraAt - nameAt), extra,
                                                 archive.substr(commentAt, end - commentAt)));
    // The next record begins right after this entry's comment.
    pos = end;
  }
  return entries;
}

}  // namespace velmar::testing
