#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/AppleDoubleLayout.h"

// The 128-byte MacBinary II/III header (big-endian), shared by the reader that
// unpacks it and the writer that makes it.
namespace velmar::MacBinaryLayout {

inline constexpr std::size_t kMacHeaderSize = 128;
inline constexpr std::size_t kMacOldVersionOffset = 0;  // must be 0
inline constexpr std::size_t kMacNameLengthOffset = 1;
inline constexpr std::size_t kMacNameOffset = 2;
inline constexpr std::uint8_t kMacMaxNameLength = 63;
inline constexpr std::size_t kMacTypeOffset = 65;
inline constexpr std::size_t kMacCreatorOffset = 69;
// Type and creator codes, as in the Finder info.
inline constexpr std::size_t kMacCodeLength = AppleDoubleLayout::kCodeSize;
inline constexpr std::size_t kMacFinderFlagsHighOffset = 73;
inline constexpr std::size_t kMacZeroFillOffset = 74;  // must be 0
inline constexpr std::size_t kMacProtectedOffset = 81;
inline constexpr std::size_t kMacZeroFill2Offset = 82;  // must be 0
inline constexpr std::size_t kMacDataLengthOffset = 83;
inline constexpr std::size_t kMacRsrcLengthOffset = 87;
inline constexpr std::size_t kMacCreationDateOffset = 91;
inline constexpr std::size_t kMacModificationDateOffset = 95;
inline constexpr std::size_t kMacFinderFlagsLowOffset = 101;
inline constexpr std::size_t kMacSignatureOffset = 102;
inline constexpr std::size_t kMacScriptOffset = 106;
inline constexpr std::size_t kMacExtendedFlagsOffset = 107;
inline constexpr std::size_t kMacWriterVersionOffset = 122;
inline constexpr std::size_t kMacMinVersionOffset = 123;
inline constexpr std::size_t kMacCrcOffset = 124;
inline constexpr std::size_t kMacZeroFill3Offset = 126;  // must be 0
inline constexpr std::uint32_t kMacBinaryIIISignature = 0x6D42494E;  // "mBIN"
inline constexpr std::uint8_t kMacBinaryIIVersion = 129;
inline constexpr std::uint8_t kMacBinaryIIIVersion = 130;
// Forks follow the header padded to whole blocks of the header's size.
constexpr std::uint64_t paddedToMacBlock(std::uint64_t length) {
  return (length + kMacHeaderSize - 1) / kMacHeaderSize * kMacHeaderSize;
}
// Script byte: bit 7 says the script code in bits 0-6 is set.
inline constexpr std::uint8_t kMacScriptGiven = 0x80;
inline constexpr std::uint8_t kMacScriptMask = 0x7F;
// Mac dates count seconds from 1 January 1904.
inline constexpr std::int64_t kSecondsFrom1904To1970 = 2082844800;

}  // namespace velmar::MacBinaryLayout
