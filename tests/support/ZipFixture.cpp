// Builds archives byte by byte from members whose headers tests may tweak, and corrupts bytes at an offset.
#include "support/ZipFixture.h"

#include <zlib.h>

#include <stdexcept>

namespace velmar::testing {

// Low byte first, as ZIP fields are little-endian; 0x0314 gives the bytes 0x14, 0x03.
std::string le16(std::uint16_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// The low half comes first, so 0x04034B50 becomes 50 4B 03 04.
std::string le32(std::uint32_t value) { return le16(value & 0xFFFF) + le16(value >> 16); }

std::string deflateRaw(const std::string& data) {
  z_stream z{};
  // A window of -15 makes zlib write raw deflate with no zlib header or trailer.
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound sizes the buffer so a single Z_FINISH call can finish; any other result throws
  // below.
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  // Cut to the bytes written. deflateEnd runs before the check, so the stream is freed on failure
  // too.
  out.resize(z.total_out);
  deflateEnd(&z);
  if (result != Z_STREAM_END) {
    throw std::runtime_error("deflate did not finish");
  }
  return out;
}

std::uint32_t crc32Of(const std::string& data) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string corrupt(std::string bytes, std::size_t offset, std::uint8_t value) {
  // at() throws std::out_of_range for an offset past the end instead of writing out of bounds.
  bytes.at(offset) = static_cast<char>(value);
  return bytes;
}

// Members are written in the order they are added; returning *this allows chained calls.
ZipFixture& ZipFixture::add(FixtureMember member) {
  mMembers.push_back(std::move(member));
  return *this;
}

ZipFixture& ZipFixture::add(const std::string& name, const std::string& data, std::uint16_t method) {
  FixtureMember member;
  member.name = name;
  member.data = data;
  member.method = method;
  return add(std::move(member));
}

ZipFixture& ZipFixture::setComment(std::string comment) {
  mComment = std::move(comment);
  return *this;
}

ZipFixture& ZipFixture::tweakEnd(std::function<void(std::string&)> tweak) {
  mEndTweak = std::move(tweak);
  return *this;
}

// Although const, this rebuilds everything on each call (deflating again) and refreshes the
// mutable offsets, which describe only the last call.
std::string ZipFixture::bytes() const {
  std::string archive;
  std::string directory;
  mLocalOffsets.clear();
  for (const FixtureMember& m : mMembers) {
    // Only method 8 deflates; any other method writes the data as it is, whatever the method field
    // says.
    const std::string stored = m.method == 8 ? deflateRaw(m.data) : m.data;
    ZipConfig::ShortFileHeader local;
    local.signature = ZipFormat::kLocalHeaderSignature;
    local.versionNeeded = m.versionNeeded;
    local.flags = static_cast<std::uint16_t>(m.flags | (m.dataDescriptor ? 8 : 0));
    local.method = m.method;
    local.time = m.dosTime;
    local.date = m.dosDate;
    // CRC and uncompressed size always come from the uncompressed data, not from the stored bytes.
    local.crc32 = crc32Of(m.data);
    local.compressedSize = static_cast<std::uint32_t>(stored.size());
    local.uncompressedSize = static_cast<std::uint32_t>(m.data.size());
    local.nameLength = static_cast<std::uint16_t>(m.name.size());
    local.extraLength = static_cast<std::uint16_t>(m.localExtra.size());

    ZipConfig::LongFileHeader central;
    central.signature = ZipFormat::kCentralHeaderSignature;
    central.versionMadeBy = m.versionMadeBy;
    central.versionNeeded = local.versionNeeded;
    central.flags = local.flags;
    central.method = local.method;
    central.time = local.time;
    central.date = local.date;
    central.crc32 = local.crc32;
    central.compressedSize = local.compressedSize;
    central.uncompressedSize = local.uncompressedSize;
    central.nameLength = local.nameLength;
    central.extraLength = static_cast<std::uint16_t>(m.centralExtra.size());
    central.commentLength = static_cast<std::uint16_t>(m.comment.size());
    central.internalAttributes = m.internalAttributes;
    central.externalAttributes = m.externalAttributes;
    // Taken before this member is appended, so it is where its local header will start.
    central.localHeaderOffset = static_cast<std::uint32_t>(archive.size());

    // Done after central copied the values, so the central record keeps the real CRC and sizes;
    // done before the tweak, so the tweak can still override.
    if (m.dataDescriptor) {
      local.crc32 = 0;
      local.compressedSize = 0;
      local.uncompressedSize = 0;
    }
    // The tweak changes header fields only: the stored bytes are already fixed, so a tweaked size
    // describes data that is not really there.
    if (m.tweak) {
      m.tweak(local, central);
    }
    mLocalOffsets.push_back(archive.size());
    archive += local.StringValue(true) + m.name + m.localExtra + stored;
    if (m.dataDescriptor) {
      // Signature, CRC, compressed and uncompressed size at 4 bytes each, 16 in all, always from
      // the real data whatever the tweak set.
      archive += le32(ZipFormat::kDataDescriptorSignature) + le32(crc32Of(m.data)) +
                 le32(static_cast<std::uint32_t>(stored.size())) + le32(static_cast<std::uint32_t>(m.data.size()));
    }
    directory += central.StringValue(true) + m.name + m.centralExtra + m.comment;
  }
  // The directory follows the last member at once.
  mCentralOffset = archive.size();
  const auto count = static_cast<std::uint16_t>(mMembers.size());
  // Signature, two disk numbers of 0, the entry count for this disk and in total, directory size
  // and offset, then comment length and comment. Counts over 65535 wrap in the 16-bit cast.
  std::string end = le32(ZipFormat::kEndOfCentralDirSignature) + le16(0) + le16(0) + le16(count) + le16(count) +
                    le32(static_cast<std::uint32_t>(directory.size())) +
                    le32(static_cast<std::uint32_t>(mCentralOffset)) +
                    le16(static_cast<std::uint16_t>(mComment.size())) + mComment;
  if (mEndTweak) {
    // The tweak gets the finished record, comment included; mCentralOffset and the local offsets
    // are not changed by it.
    mEndTweak(end);
  }
  return archive + directory + end;
}

}  // namespace velmar::testing
