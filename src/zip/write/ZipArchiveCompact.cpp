// Compact: moving members down over the gaps left by removed ones, and back when a move fails.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/MemoryBlock.h"
#include "platform/SystemError.h"
#include "platform/Yield.h"
#include "zip/ZipArchive.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipConfig.h"
#include "zip/ZipEntry.h"
#include "zip/ZipFormat.h"
#include "zip/write/WriteFailure.h"

namespace velmar {

namespace {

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
    members.push_back({entry->z_Header().UInt32Value(ZipFormat::kCentralLocalHeaderOffset), entry});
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
// data descriptors leave, then writes the directory at the new place: once
// a member has moved, the directory on disk no longer fits the file. A
// failure stops the moving; the members moved so far keep their new place,
// the others their old one, and the directory written then lists them all.
bool ZipArchive::Compact() {
  if (!IsWritable()) {
    z_noWriteMsg();
    return false;
  }
  bool moved = false;
  const bool compacted = compactMembers(moved);
  if (moved) {
    mSavedDirectory.Forget();
    // The members' places changed, so the layout checked on open no longer fits.
    d->memberLayout.clear();
  }
  marked = false;
  d->dirty = true;
  const std::string failure = errmsg;
  if (!z_writeDirectory()) {
    if (!compacted) errmsg = failure + "; " + errmsg;
    return false;
  }
  errmsg = compacted ? std::string() : failure;
  return compacted;
}

bool ZipArchive::compactMembers(bool& moved) {
  try {
    const std::vector<PlacedMember> members = membersByOffset(*d);
    std::uint64_t written = 0;  // where the last member moved went
    std::uint64_t length = 0;   // and its length
    std::optional<std::uint64_t> previousOffset;
    for (const PlacedMember& member : members) {
      MemoryBlock& central = member.entry->z_Header();
      if (member.offset != previousOffset) {
        const std::uint64_t target = written + length;
        if (!compactMember(member.offset, target, central, length)) return false;
        moved = moved || target != member.offset;
        written = target;
        previousOffset = member.offset;
      }
      central.SetUInt32Value(ZipFormat::kCentralLocalHeaderOffset, static_cast<std::uint32_t>(written));
      Yield();
    }
    startOfDirInArchive = static_cast<std::int64_t>(written + length);
    return true;
  } catch (const WriteFailure& failure) {
    errmsg = "Moving the members failed" + ReasonSuffix(failure.code);
    return false;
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
  const std::string bytes = stream.Read(ZipFormat::kLocalHeaderSize);
  if (bytes.size() < ZipFormat::kLocalHeaderSize) {
    errmsg = "Invalid Local File Header signature (archive appears to be severely corrupted)";
    return false;
  }
  MemoryBlock local = MemoryBlock::FromBytes(bytes);
  local.SetLittleEndian(true);
  if (local.UInt32Value(ZipFormat::kSignatureOffset) != ZipFormat::kLocalHeaderSignature) {
    errmsg = "Invalid Local File Header signature (archive appears to be severely corrupted)";
    return false;
  }
  const std::uint16_t flags = local.UInt16Value(ZipFormat::kLocalFlagsOffset);
  const bool changed = (flags & ZipFormat::kDataDescriptorFlag) != 0;
  if (changed) {
    local.SetUInt32Value(ZipFormat::kLocalCrcOffset, central.UInt32Value(ZipFormat::kCentralCrcOffset));
    local.SetUInt32Value(ZipFormat::kLocalCompressedSizeOffset,
                         central.UInt32Value(ZipFormat::kCentralCompressedSizeOffset));
    local.SetUInt32Value(ZipFormat::kLocalSizeOffset, central.UInt32Value(ZipFormat::kCentralSizeOffset));
    local.SetUInt16Value(ZipFormat::kLocalFlagsOffset, flags & ~ZipFormat::kDataDescriptorFlag);
  }
  const bool agree =
      local.UInt16Value(ZipFormat::kLocalMethodOffset) == central.UInt16Value(ZipFormat::kCentralMethodOffset) &&
      sameUInt32(local, ZipFormat::kLocalCrcOffset, central, ZipFormat::kCentralCrcOffset) &&
      sameUInt32(local, ZipFormat::kLocalCompressedSizeOffset, central, ZipFormat::kCentralCompressedSizeOffset) &&
      sameUInt32(local, ZipFormat::kLocalSizeOffset, central, ZipFormat::kCentralSizeOffset) &&
      (flags == central.UInt16Value(ZipFormat::kCentralFlagsOffset) || d->isFakeEntry(central, flags));
  if (!agree) {
    errmsg = "File Headers mismatch (archive appears to be severely corrupted)";
    return false;
  }
  // A member starting inside the one before cannot move without destroying
  // bytes that are still to be read.
  if (to > from) throw RuntimeError("Members overlap");
  const std::uint64_t rest = std::uint64_t{local.UInt16Value(ZipFormat::kLocalNameLengthOffset)} +
                             local.UInt16Value(ZipFormat::kLocalExtraLengthOffset) +
                             local.UInt32Value(ZipFormat::kLocalCompressedSizeOffset);
  if (to != from || changed) {
    moveMember(from, to, bytes, local.Bytes(), rest);
  }
  length = ZipFormat::kLocalHeaderSize + rest;
  return true;
}

// Where the new place overlaps the old one, moving destroys the start of
// the old copy; when a write fails, what was moved goes back, so the member
// stays whole at its old place.
void ZipArchive::moveMember(std::uint64_t from, std::uint64_t to, const std::string& oldHeader,
                            const std::string& newHeader, std::uint64_t rest) {
  std::uint64_t copied = 0;
  try {
    writeThrough(to, newHeader);
    z_copy(from + ZipFormat::kLocalHeaderSize, to + ZipFormat::kLocalHeaderSize, rest, copied);
  } catch (const WriteFailure&) {
    d->zipStream->ClearWriteError();
    copyBack(to + ZipFormat::kLocalHeaderSize, from + ZipFormat::kLocalHeaderSize, copied);
    writeThrough(from, oldHeader);
    throw;
  }
}

// The bytes reach the system at once, so that a failure is known to
// concern exactly these bytes.
void ZipArchive::writeThrough(std::uint64_t position, std::string_view bytes) {
  BinaryStream& stream = *d->zipStream;
  stream.SetPosition(position);
  stream.Write(bytes);
  if (!stream.Flush() || stream.WriteError() != 0) throw WriteFailure{stream.WriteError()};
}

// Runs forward, which is safe because members only move toward the start.
// copied counts the bytes that have reached their new place; the chunk whose
// write failed is put back at its old place, which it may have overrun.
void ZipArchive::z_copy(std::uint64_t from, std::uint64_t to, std::uint64_t length, std::uint64_t& copied) {
  if (from == to) return;
  BinaryStream& stream = *d->zipStream;
  const auto chunkSize = static_cast<std::uint64_t>(std::max(d->copyChunkSize, 1));
  while (copied < length) {
    const std::size_t count = static_cast<std::size_t>(std::min(length - copied, chunkSize));
    stream.SetPosition(from + copied);
    const std::string bytes = stream.Read(count);
    if (bytes.size() != count) throw RuntimeError("A member's data ends before the end of the file");
    try {
      writeThrough(to + copied, bytes);
    } catch (const WriteFailure&) {
      stream.ClearWriteError();
      writeThrough(from + copied, bytes);
      throw;
    }
    copied += count;
    Yield();
  }
}

// Moves length bytes from `from` up to `to`, last chunk first, so that no
// byte is overwritten before it was read.
void ZipArchive::copyBack(std::uint64_t from, std::uint64_t to, std::uint64_t length) {
  BinaryStream& stream = *d->zipStream;
  const auto chunkSize = static_cast<std::uint64_t>(std::max(d->copyChunkSize, 1));
  while (length > 0) {
    const std::size_t count = static_cast<std::size_t>(std::min(length, chunkSize));
    length -= count;
    stream.SetPosition(from + length);
    const std::string bytes = stream.Read(count);
    if (bytes.size() != count) throw RuntimeError("Moved data ends before the end of the file");
    writeThrough(to + length, bytes);
  }
}

}  // namespace velmar
