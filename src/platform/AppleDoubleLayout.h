// The AppleDouble file layout (big-endian), shared by the archive reader and the sidecar store.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmar::AppleDoubleLayout {

// First four bytes of every AppleDouble file.
inline constexpr std::uint32_t kMagic = 0x00051607;
// The version this program writes (version 1 files read the same way).
inline constexpr std::uint32_t kVersion2 = 0x00020000;

// Header: magic, version, 16 filler bytes, entry count.
inline constexpr std::size_t kMagicOffset = 0;
inline constexpr std::size_t kVersionOffset = 4;
inline constexpr std::size_t kEntryCountOffset = 24;
inline constexpr std::size_t kHeaderSize = 26;

// Entry descriptor after the header: id, offset of the data from the file start, its length.
inline constexpr std::size_t kDescriptorSize = 12;
inline constexpr std::size_t kDescriptorIdOffset = 0;
inline constexpr std::size_t kDescriptorDataOffset = 4;
inline constexpr std::size_t kDescriptorLengthOffset = 8;

// Entry ids this program reads and writes.
inline constexpr std::uint32_t kResourceForkId = 2;
inline constexpr std::uint32_t kFinderInfoId = 9;

// Finder info: 16 bytes FInfo (type, creator, flags, location, folder) as in
// the MacBinary header, then 16 bytes FXInfo (icon, reserved, script and
// extended flags, comment, put-away folder).
inline constexpr std::size_t kFinderInfoSize = 32;
inline constexpr std::size_t kFInfoSize = 16;
inline constexpr std::size_t kTypeOffset = 0;
inline constexpr std::size_t kCreatorOffset = 4;
inline constexpr std::size_t kFinderFlagsOffset = 8;
// Type and creator codes are four bytes each.
inline constexpr std::size_t kCodeSize = 4;
// The FXInfo word holding the script byte, then the extended flags byte.
inline constexpr std::size_t kFXInfoFlagsOffset = kFInfoSize + 8;
inline constexpr std::size_t kScriptOffset = kFXInfoFlagsOffset;
inline constexpr std::size_t kExtendedFlagsOffset = kFXInfoFlagsOffset + 1;

}  // namespace velmar::AppleDoubleLayout
