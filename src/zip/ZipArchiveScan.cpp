// The damaged-archive scan: members found from their local headers when the directory cannot be read.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/Yield.h"
#include "zip/ZipArchive.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipEntry.h"
#include "zip/ZipFormat.h"
#include "zip/ZipProgressNotifier.h"

namespace velmar {

namespace {

constexpr std::size_t kSearchChunkSize = 0x40000;
constexpr auto kDescriptorSignatureBytes = ZipFormat::signatureBytes(ZipFormat::kDataDescriptorSignature);
constexpr std::string_view kDescriptorKey(kDescriptorSignatureBytes.data(), kDescriptorSignatureBytes.size());
// The signature after a data descriptor tells what follows it.
constexpr std::size_t kNextSignatureOffset = ZipFormat::kDataDescriptorSize;
// A descriptor with the signature that follows it. Chunks overlap by this
// much, so a descriptor across a chunk border is seen whole in the next one.
constexpr std::size_t kDescriptorWithNext = kNextSignatureOffset + ZipFormat::kSignatureSize;

// The stream offset where a member's data starts, from its header block.
std::int64_t dataStartOf(const MemoryBlock& header) {
  return static_cast<std::int64_t>(header.UInt32Value(ZipFormat::kCentralLocalHeaderOffset)) +
         static_cast<std::int64_t>(ZipFormat::kLocalHeaderSize) +
         header.UInt16Value(ZipFormat::kCentralNameLengthOffset) +
         header.UInt16Value(ZipFormat::kCentralExtraLengthOffset) +
         header.UInt16Value(ZipFormat::kCentralCommentLengthOffset);
}

// The member's data runs length bytes as far as the scan can tell; its CRC
// and size are not known.
void markUnconfirmed(ZipEntry& entry, std::uint64_t length, ZipEntry::DataEnd end) {
  MemoryBlock& header = entry.z_Header();
  header.SetUInt32Value(ZipFormat::kCentralCompressedSizeOffset, static_cast<std::uint32_t>(length));
  header.SetUInt32Value(ZipFormat::kCentralSizeOffset, ZipEntry::kUnknownSize);
  entry.z_setDataEnd(end);
}

}  // namespace

// The abort flag only travels to the monitor; Open looks at it once the scan
// has run to its end.
void ZipArchive::z_scanLocalHeaders(bool mergeAppleDouble, bool& abort) {
  centralDirCorrupted = true;
  d->entries_1.resize(1);
  d->mergedEntries.clear();
  // A forward walk finds each header after the data before it: nothing overlaps.
  d->memberLayout.clear();
  const std::uint64_t length = d->zipStream->Length();
  reportScanProgress(0, abort);
  std::uint64_t position = 0;
  while (position + ZipFormat::kLocalHeaderSize < length && scanMember(position, abort)) {
    reportScanProgress(std::min(position, length), abort);
    Yield();
  }
  if (mergeAppleDouble) {
    // Built from the list as the scan left it, so members dropped by a
    // repair are never paired.
    mergeAppleDoubleEntries(1);
  }
  entriesRead = true;
}

bool ZipArchive::scanMember(std::uint64_t& position, bool& abort) {
  BinaryStream& stream = *d->zipStream;
  stream.SetPosition(position);
  ZipConfig::ShortFileHeader local;
  local.SetStringValue(true, stream.Read(ZipFormat::kLocalHeaderSize));
  // The central directory, or a member this reader cannot handle, ends the walk.
  if (local.signature != ZipFormat::kLocalHeaderSignature || local.versionNeeded > ZipFormat::kVersion20) {
    return false;
  }
  MemoryBlock header = MemoryBlock::FromBytes(z_convertShortToLongHeader(local).StringValue(true));
  header.SetUInt32Value(ZipFormat::kCentralLocalHeaderOffset, static_cast<std::uint32_t>(position));
  // Held here: a repair may drop this entry from the list while its header is searched for.
  const std::shared_ptr<ZipEntry> entry = appendEntry(std::move(header));
  if (local.compressedSize == 0 && (local.flags & ZipFormat::kDataDescriptorFlag) != 0) {
    if (!z_findEndOfData(stream, *entry, abort)) {
      return false;
    }
    position = stream.Position();
  } else {
    position = stream.Position() + local.compressedSize;
  }
  return true;
}

// Every signature in a chunk is examined, not only the first: a chance
// "PK\7\8" inside the data must not hide the real descriptor behind it. A
// signature within the overlap at the end of a chunk is left to the next
// chunk, so none is examined twice and each is seen with its next 20 bytes.
bool ZipArchive::z_findEndOfData(BinaryStream& stream, ZipEntry& entry, bool& abort) {
  const std::uint64_t dataStart = stream.Position();
  const std::uint64_t length = stream.Length();
  for (;;) {
    const std::uint64_t chunkStart = stream.Position();
    const std::string chunk = stream.Read(kSearchChunkSize);
    if (chunk.size() < ZipFormat::kDataDescriptorSize) {
      break;
    }
    const bool last = chunk.size() < kSearchChunkSize || stream.Position() >= length;
    const std::size_t searchEnd = last ? chunk.size() : chunk.size() - kDescriptorWithNext;
    for (std::size_t k = chunk.find(kDescriptorKey); k < searchEnd; k = chunk.find(kDescriptorKey, k + 1)) {
      if (chunk.size() - k < ZipFormat::kDataDescriptorSize) {
        break;
      }
      const MemoryBlock descriptor = MemoryBlock::FromBytes(std::string_view(chunk).substr(k, kDescriptorWithNext));
      const std::uint64_t signatureAt = chunkStart + k;
      if (takeDescriptor(descriptor, dataStart, signatureAt, entry)) {
        stream.SetPosition(signatureAt + ZipFormat::kDataDescriptorSize);
        return true;
      }
    }
    if (last) {
      break;
    }
    stream.SetPosition(stream.Position() - kDescriptorWithNext);
    reportScanProgress(stream.Position(), abort);
    Yield();
  }
  markUnconfirmed(entry, stream.Position() - dataStart, ZipEntry::DataEnd::NotFound);
  return false;
}

// A descriptor counts when a header follows it or the file ends right after
// it. One that does not fit the member being searched may still be the end of
// an earlier member whose search settled too soon, on a descriptor inside
// that member's data (a ZIP file stored in the archive).
bool ZipArchive::takeDescriptor(const MemoryBlock& descriptor, std::uint64_t dataStart, std::uint64_t signatureAt,
                                ZipEntry& entry) {
  // Only the last chunk can hold a descriptor without the 4 bytes after it.
  const bool atEnd = d->zipStream->Length() < signatureAt + kDescriptorWithNext;
  if (!atEnd) {
    const std::uint32_t next = descriptor.UInt32Value(kNextSignatureOffset);
    if (next != ZipFormat::kLocalHeaderSignature && next != ZipFormat::kCentralHeaderSignature) {
      return false;
    }
  }
  const auto distance = static_cast<std::int64_t>(signatureAt - dataStart);
  const std::uint32_t compressedSize = descriptor.UInt32Value(ZipFormat::kDescriptorCompressedSizeOffset);
  ZipEntry* target = &entry;
  if (descriptor.Int32Value(ZipFormat::kDescriptorCompressedSizeOffset) == distance ||
      z_findPreviousEntry(compressedSize, static_cast<std::int64_t>(signatureAt), target)) {
    MemoryBlock& header = target->z_Header();
    header.SetUInt32Value(ZipFormat::kCentralCrcOffset, descriptor.UInt32Value(ZipFormat::kDescriptorCrcOffset));
    header.SetUInt32Value(ZipFormat::kCentralCompressedSizeOffset, compressedSize);
    header.SetUInt32Value(ZipFormat::kCentralSizeOffset, descriptor.UInt32Value(ZipFormat::kDescriptorSizeOffset));
    target->z_setDataEnd(ZipEntry::DataEnd::Recorded);
  } else {
    markUnconfirmed(entry, static_cast<std::uint64_t>(distance), ZipEntry::DataEnd::Measured);
  }
  return true;
}

bool ZipArchive::z_findPreviousEntry(std::uint32_t size, std::int64_t position, ZipEntry*& entry) {
  auto& entries = d->entries_1;
  for (std::size_t i = entries.size() - 1; i >= 1; --i) {
    const ZipEntry& candidate = *entries[i];
    const bool matches = candidate.z_dataEnd() != ZipEntry::DataEnd::Recorded &&
                         position - dataStartOf(candidate.z_Header()) == static_cast<std::int64_t>(size);
    Yield();
    if (matches) {
      // Everything read after this member came from inside its data.
      entries.resize(i + 1);
      entry = entries[i].get();
      return true;
    }
  }
  return false;
}

void ZipArchive::reportScanProgress(std::uint64_t done, bool& abort) {
  if (d->monitor) {
    d->monitor->EntryProgress(nullptr, d->zipStream->Length(), done, abort);
  }
}

}  // namespace velmar
