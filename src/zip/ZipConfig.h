#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zip/ZipFormat.h"

namespace velmar::ZipConfig {

// Renaming rules for ":" and "/" inside names; fixed for this program.
inline constexpr bool EmulateOSXRenaming = false;
// Affects only how the writing side stores names.
inline constexpr bool EnableZipIt2_2_2_UnicodeSupport = false;

// The central directory file header, field by field as on disk.
struct LongFileHeader {
  static constexpr std::size_t kSize = ZipFormat::kCentralHeaderSize;

  std::uint32_t signature = 0;
  std::uint16_t versionMadeBy = 0;
  std::uint16_t versionNeeded = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;
  std::uint16_t commentLength = 0;
  std::uint16_t diskNumberStart = 0;
  std::uint16_t internalAttributes = 0;
  std::uint32_t externalAttributes = 0;
  std::uint32_t localHeaderOffset = 0;

  // The 46 record bytes in the given byte order; the structure is unchanged.
  std::string StringValue(bool littleEndian) const;
  // Fills the structure from 46 record bytes in the given byte order.
  void SetStringValue(bool littleEndian, std::string_view bytes);
  // Reverses the byte order of every multi-byte field in place.
  LongFileHeader& EndianSwap();
};

// The local file header, field by field as on disk.
struct ShortFileHeader {
  static constexpr std::size_t kSize = ZipFormat::kLocalHeaderSize;

  std::uint32_t signature = 0;
  std::uint16_t versionNeeded = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;

  std::string StringValue(bool littleEndian) const;
  void SetStringValue(bool littleEndian, std::string_view bytes);
  ShortFileHeader& EndianSwap();
};

}  // namespace velmar::ZipConfig
