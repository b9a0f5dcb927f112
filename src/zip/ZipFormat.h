// The ZIP records as on disk (little-endian): signatures, sizes, field offsets, flags and codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zip/MacBinaryLayout.h"

namespace velmar::ZipFormat {

// Record signatures ("PK" and two bytes), read as little-endian 32-bit words.
inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t kEndOfCentralDirSignature = 0x06054B50;
inline constexpr std::uint32_t kDataDescriptorSignature = 0x08074B50;
// Every signature opens its record.
inline constexpr std::size_t kSignatureOffset = 0;
inline constexpr std::size_t kSignatureSize = 4;
// A signature as its four bytes in a file, for searching.
constexpr std::array<char, kSignatureSize> signatureBytes(std::uint32_t signature) {
  return {static_cast<char>(signature & 0xFF), static_cast<char>((signature >> 8) & 0xFF),
          static_cast<char>((signature >> 16) & 0xFF), static_cast<char>(signature >> 24)};
}

// Local file header (30 bytes, then name and extra field).
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kLocalVersionNeededOffset = 4;
inline constexpr std::size_t kLocalFlagsOffset = 6;
inline constexpr std::size_t kLocalMethodOffset = 8;
inline constexpr std::size_t kLocalCrcOffset = 14;
inline constexpr std::size_t kLocalCompressedSizeOffset = 18;
inline constexpr std::size_t kLocalSizeOffset = 22;
inline constexpr std::size_t kLocalNameLengthOffset = 26;
inline constexpr std::size_t kLocalExtraLengthOffset = 28;

// Central directory file header (46 bytes, then name, extra field and comment).
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kCentralVersionMadeByOffset = 4;
// The high byte of "version made by" names the host system.
inline constexpr std::size_t kCentralHostSystemOffset = 5;
inline constexpr std::size_t kCentralVersionNeededOffset = 6;
inline constexpr std::size_t kCentralFlagsOffset = 8;
inline constexpr std::size_t kCentralMethodOffset = 10;
inline constexpr std::size_t kCentralDosTimeOffset = 12;
inline constexpr std::size_t kCentralDosDateOffset = 14;
inline constexpr std::size_t kCentralCrcOffset = 16;
inline constexpr std::size_t kCentralCompressedSizeOffset = 20;
inline constexpr std::size_t kCentralSizeOffset = 24;
inline constexpr std::size_t kCentralNameLengthOffset = 28;
inline constexpr std::size_t kCentralExtraLengthOffset = 30;
inline constexpr std::size_t kCentralCommentLengthOffset = 32;
inline constexpr std::size_t kCentralInternalAttributesOffset = 36;
inline constexpr std::size_t kCentralExternalAttributesOffset = 38;
inline constexpr std::size_t kCentralLocalHeaderOffset = 42;

// End of central directory record (22 bytes, then the archive comment).
inline constexpr std::size_t kEndOfCentralDirSize = 22;
inline constexpr std::size_t kEndDiskNumberOffset = 4;
inline constexpr std::size_t kEndDirectoryDiskOffset = 6;
inline constexpr std::size_t kEndEntriesOnDiskOffset = 8;
inline constexpr std::size_t kEndEntriesTotalOffset = 10;
inline constexpr std::size_t kEndDirectorySizeOffset = 12;
inline constexpr std::size_t kEndDirectoryStartOffset = 16;
inline constexpr std::size_t kEndCommentLengthOffset = 20;

// Data descriptor: signature, CRC-32, compressed size, size.
inline constexpr std::size_t kDataDescriptorSize = 16;
// Writers may leave out the descriptor's signature: CRC and sizes alone.
inline constexpr std::size_t kUnsignedDataDescriptorSize = 12;
inline constexpr std::size_t kDescriptorCrcOffset = 4;
inline constexpr std::size_t kDescriptorCompressedSizeOffset = 8;
inline constexpr std::size_t kDescriptorSizeOffset = 12;

// General purpose flag bit 0: the data is encrypted.
inline constexpr std::uint16_t kEncryptedFlag = 0x0001;
// General purpose flag bit 3: CRC and sizes follow the data in a data descriptor.
inline constexpr std::uint16_t kDataDescriptorFlag = 0x0008;
// General purpose flag bit 11: the name (and comment) are UTF-8; without it
// readers take them as DOS Latin US.
inline constexpr std::uint16_t kUtf8NameFlag = 0x0800;

// Compression methods this program reads and writes.
inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;

// Version 2.0 (deflate, folders): what the writer declares and the most the reader accepts.
inline constexpr std::uint16_t kVersion20 = 20;

// Host systems in the high byte of "version made by".
inline constexpr std::int32_t kHostMSDOS = 0;
inline constexpr std::int32_t kHostUnix = 3;
inline constexpr std::int32_t kHostMacOSX = 7;
inline constexpr std::int32_t kHostNTFS = 11;

// Internal attributes bit 0: the member is text.
inline constexpr std::uint16_t kTextFileFlag = 0x0001;
// DOS attributes in the low byte of the external attributes.
inline constexpr std::int32_t kReadOnlyAttribute = 0x01;
inline constexpr std::int32_t kHiddenAttribute = 0x02;
inline constexpr std::int32_t kFolderAttribute = 0x10;
// The external attributes' low half; Unix hosts keep the mode in the high half.
inline constexpr std::int32_t kLowAttributesMask = 0xFFFF;

// Length fields are 16 bits wide (names, extra fields, comments).
inline constexpr std::size_t kMaxFieldLength = 0xFFFF;
// Sizes and offsets are 32 bits wide without Zip64.
inline constexpr std::uint64_t kMaxZip32Value = 0xFFFFFFFF;

// Extra field block header: id (16 bits), data size (16 bits), then the data.
inline constexpr std::size_t kExtraBlockIdOffset = 0;
inline constexpr std::size_t kExtraBlockSizeOffset = 2;
inline constexpr std::size_t kExtraBlockHeaderSize = 4;

// ZipIt Macintosh blocks: the long form carries the Mac name, the short one does not.
inline constexpr std::uint16_t kZipItLongId = 0x2605;
inline constexpr std::uint16_t kZipItShortId = 0x2705;
// ZipIt block data: "ZPIT", [name length, name], type, creator.
inline constexpr std::string_view kZipItSignature = "ZPIT";
inline constexpr std::size_t kZipItShortDataSize = kZipItSignature.size() + 2 * MacBinaryLayout::kMacCodeLength;
// Offset in the block of what follows the signature: the name length, or the type.
inline constexpr std::size_t kZipItAfterSignatureOffset = kExtraBlockHeaderSize + kZipItSignature.size();
// The name length is one byte.
inline constexpr std::size_t kZipItMaxNameLength = 255;

// Info-ZIP Unix block, old form: access and modification time (32-bit Unix seconds).
inline constexpr std::uint16_t kUnixUXId = 0x5855;
inline constexpr std::size_t kUnixUXDataSize = 8;
inline constexpr std::size_t kUnixUXAccessTimeOffset = kExtraBlockHeaderSize;
inline constexpr std::size_t kUnixUXModificationTimeOffset = kExtraBlockHeaderSize + 4;

}  // namespace velmar::ZipFormat
