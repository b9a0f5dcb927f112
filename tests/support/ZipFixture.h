#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zip/ZipConfig.h"

namespace velmar::testing {

// One member of a hand-made archive. The headers are computed from the data;
// tweak may then change any field of the local or central header.
struct FixtureMember {
  std::string name;
  std::string data;  // uncompressed bytes
  std::uint16_t method = 8;
  std::uint16_t flags = 0;
  std::uint16_t versionMadeBy = 0x0314;  // Unix, format 2.0
  std::uint16_t versionNeeded = 20;
  std::uint16_t dosTime = 0;
  std::uint16_t dosDate = 0x0021;  // 1 January 1980
  std::uint16_t internalAttributes = 0;
  std::uint32_t externalAttributes = 0;
  std::string localExtra;
  std::string centralExtra;
  std::string comment;
  // Sets flag bit 3, zeroes CRC and sizes in the local header and writes a
  // signed data descriptor after the data.
  bool dataDescriptor = false;
  std::function<void(ZipConfig::ShortFileHeader&, ZipConfig::LongFileHeader&)> tweak;
};

// A member with every field but these at its default, for tests to tweak.
inline FixtureMember member(const std::string& name, const std::string& data, std::uint16_t method = 8) {
  FixtureMember m;
  m.name = name;
  m.data = data;
  m.method = method;
  return m;
}

// Builds archives byte by byte, so tests can make exactly the malformed
// forms they need without a peer tool.
class ZipFixture {
 public:
  ZipFixture& add(FixtureMember member);
  ZipFixture& add(const std::string& name, const std::string& data, std::uint16_t method = 8);
  ZipFixture& setComment(std::string comment);
  // Changes the end record after it is computed (entry counts, sizes, offsets).
  ZipFixture& tweakEnd(std::function<void(std::string& endRecord)> tweak);

  std::string bytes() const;
  // Where the central directory starts in bytes(); valid after bytes().
  std::size_t centralDirectoryOffset() const { return mCentralOffset; }
  // Where each member's local header starts in bytes(); valid after bytes().
  const std::vector<std::size_t>& localHeaderOffsets() const { return mLocalOffsets; }

 private:
  std::vector<FixtureMember> mMembers;
  std::string mComment;
  std::function<void(std::string&)> mEndTweak;
  mutable std::size_t mCentralOffset = 0;
  mutable std::vector<std::size_t> mLocalOffsets;
};

// Raw deflate (no zlib or gzip wrapper) at level 6.
std::string deflateRaw(const std::string& data);
std::uint32_t crc32Of(const std::string& data);
// A copy of bytes with the byte at offset replaced.
std::string corrupt(std::string bytes, std::size_t offset, std::uint8_t value);
std::string le16(std::uint16_t value);
std::string le32(std::uint32_t value);

}  // namespace velmar::testing
