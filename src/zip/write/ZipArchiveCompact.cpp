#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/MemoryBlock.h"
#include "platform/Yield.h"
#include "zip/ZipArchive.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipConfig.h"
#include "zip/ZipEntry.h"

namespace velmar {

namespace {

// Offsets in the 30-byte local file header.
constexpr std::size_t kLocalFlagsOffset = 6;
constexpr std::size_t kLocalMethodOffset = 8;
constexpr std::size_t kLocalCrcOffset = 14;
constexpr std::size_t kLocalCompressedSizeOffset = 18;
constexpr std::size_t kLocalSizeOffset = 22;
constexpr std::size_t kLocalNameLengthOffset = 26;
constexpr std::size_t kLocalExtraLengthOffset = 28;

struct PlacedMember {
  std::uint64_t offset;  // of the local header
  std::shared_ptr<ZipEntry> entry;
};

// The merged companions' data lies in the file as well, so they move with
// the listed members. Members sharing one local header stay side by side.
std::vector<PlacedMember> membersByOffset(const ZipArchiveData& d) {
  std::vector<PlacedMember> members;
  members.reserve(d.entries_1.size() + d.mergedEntries.size());
  const auto place = [&](const std::shared_ptr<ZipEntry>& entry) {
    members.push_back({entry->z_Header().UInt32Value(ZipEntry::kLocalHeaderOffset), entry});
  };
  std::for_each(d.entries_1.begin() + 1, d.entries_1.end(), place);
  std::for_each(d.mergedEntries.begin(), d.mergedEntries.end(), place);
  std::stable_sort(members.begin(), members.end(),
                   [](const PlacedMember& a, const PlacedMember& b) { return a.offset < b.offset; });
  return members;
}

bool sameUInt32(const MemoryBlock& local, std::size_t localOffset, const MemoryBlock& central,
                std::size_t centralOffset) {
  return local.UInt32Value(localOffset) == central.UInt32Value(centralOffset);
}

}  // namespace

// Moves every member down over the gaps that removed members and dropped
// data descriptors leave. The directory is not written here: the archive
// stays dirty and the next Flush or Close writes it at the new place.
bool ZipArchive::Compact() {
  if (!IsWritable()) {
    z_noWriteMsg();
    return false;
  }
  try {
    const std::vector<PlacedMember> members = membersByOffset(*d);
    marked = false;
    d->dirty = true;
    std::uint64_t written = 0;  // where the last member moved went
    std::uint64_t length = 0;   // and its length
    std::optional<std::uint64_t> previousOffset;
    for (const PlacedMember& member : members) {
      MemoryBlock& central = member.entry->z_Header();
      if (member.offset != previousOffset) {
        const std::uint64_t target = written + length;
        if (!compactMember(member.offset, target, central, length)) return false;
        written = target;
        previousOffset = member.offset;
      }
      central.SetUInt32Value(ZipEntry::kLocalHeaderOffset, static_cast<std::uint32_t>(written));
      Yield();
    }
    startOfDirInArchive = static_cast<std::int64_t>(written + length);
    // The members now lie one after the other, where the layout does not know them.
    d->memberLayout.clear();
    if (!d->zipStream->Flush()) throw RuntimeError("Writing the moved members failed");
    return true;
  } catch (const RuntimeError&) {
    errmsg = "Compact() encountered an unexpected error";
    return false;
  }
}

// A data descriptor is not carried along: its values go into the local
// header, which then no longer announces one.
bool ZipArchive::compactMember(std::uint64_t from, std::uint64_t to, const MemoryBlock& central,
                               std::uint64_t& length) {
  BinaryStream& stream = *d->zipStream;
  stream.SetPosition(from);
  const std::string bytes = stream.Read(ZipConfig::ShortFileHeader::kSize);
  if (bytes.size() < ZipConfig::ShortFileHeader::kSize) {
    errmsg = "Invalid Local File Header signature (archive appears to be severely corrupted)";
    return false;
  }
  MemoryBlock local = MemoryBlock::FromBytes(bytes);
  local.SetLittleEndian(true);
  if (local.UInt32Value(0) != ZipConfig::kLocalHeaderSignature) {
    errmsg = "Invalid Local File Header signature (archive appears to be severely corrupted)";
    return false;
  }
  const std::uint16_t flags = local.UInt16Value(kLocalFlagsOffset);
  const bool changed = (flags & ZipConfig::kDataDescriptorFlag) != 0;
  if (changed) {
    local.SetUInt32Value(kLocalCrcOffset, central.UInt32Value(ZipEntry::kCrcOffset));
    local.SetUInt32Value(kLocalCompressedSizeOffset, central.UInt32Value(ZipEntry::kCompressedSizeOffset));
    local.SetUInt32Value(kLocalSizeOffset, central.UInt32Value(ZipEntry::kSizeOffset));
    local.SetUInt16Value(kLocalFlagsOffset, flags & ~ZipConfig::kDataDescriptorFlag);
  }
  const bool agree = local.UInt16Value(kLocalMethodOffset) == central.UInt16Value(ZipEntry::kMethodOffset) &&
                     sameUInt32(local, kLocalCrcOffset, central, ZipEntry::kCrcOffset) &&
                     sameUInt32(local, kLocalCompressedSizeOffset, central, ZipEntry::kCompressedSizeOffset) &&
                     sameUInt32(local, kLocalSizeOffset, central, ZipEntry::kSizeOffset) &&
                     (flags == central.UInt16Value(ZipEntry::kFlagsOffset) || d->isFakeEntry(central, flags));
  if (!agree) {
    errmsg = "File Headers mismatch (archive appears to be severely corrupted)";
    return false;
  }
  // A member starting inside the one before cannot move without destroying
  // bytes that are still to be read.
  if (to > from) throw RuntimeError("Members overlap");
  const std::uint64_t rest = std::uint64_t{local.UInt16Value(kLocalNameLengthOffset)} +
                             local.UInt16Value(kLocalExtraLengthOffset) + local.UInt32Value(kLocalCompressedSizeOffset);
  if (to != from || changed) {
    stream.SetPosition(to);
    stream.Write(local.Bytes());
    z_copy(from + ZipConfig::ShortFileHeader::kSize, to + ZipConfig::ShortFileHeader::kSize, rest);
  }
  length = ZipConfig::ShortFileHeader::kSize + rest;
  return true;
}

// Runs forward, which is safe because members only move toward the start.
void ZipArchive::z_copy(std::uint64_t from, std::uint64_t to, std::uint64_t length) {
  if (from == to) return;
  BinaryStream& stream = *d->zipStream;
  const auto chunkSize = static_cast<std::uint64_t>(std::max(d->copyChunkSize, 1));
  while (length > 0) {
    const std::size_t count = static_cast<std::size_t>(std::min(length, chunkSize));
    stream.SetPosition(from);
    const std::string bytes = stream.Read(count);
    if (bytes.size() != count) throw RuntimeError("A member's data ends before the end of the file");
    stream.SetPosition(to);
    stream.Write(bytes);
    from += count;
    to += count;
    length -= count;
    Yield();
  }
}

}  // namespace velmar
