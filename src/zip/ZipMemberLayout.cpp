// Where members and the directory lie, and the check that none overlap (the zip-bomb constructions).
#include "zip/ZipMemberLayout.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "platform/ByteOrder.h"
#include "platform/Yield.h"
#include "zip/ZipConfig.h"
#include "zip/ZipEntry.h"
#include "zip/ZipFormat.h"

namespace velmar {

namespace {

constexpr std::uint64_t kNothingFollows = std::numeric_limits<std::uint64_t>::max();

// A field of a central record read straight from its bytes, for what runs on
// every record of a directory: the block's checked accessors cost more than
// the whole layout check. A central record is always whole, and little-endian
// like every ZIP record.
template <typename T>
T recordField(const MemoryBlock& header, std::size_t offset) {
  static_assert(ZipFormat::kCentralLocalHeaderOffset + 4 == ZipFormat::kCentralHeaderSize);
  return loadInteger<T>(header.Data() + offset, true);
}

std::uint32_t localHeaderOffsetOf(const MemoryBlock& header) {
  return recordField<std::uint32_t>(header, ZipFormat::kCentralLocalHeaderOffset);
}

bool hasDescriptorFlag(const MemoryBlock& header) {
  return (recordField<std::uint16_t>(header, ZipFormat::kCentralFlagsOffset) & ZipFormat::kDataDescriptorFlag) != 0;
}

// The local extra field, which may differ from the central one, is left to
// extraction, which reads the local header.
std::uint64_t leastEndOf(const MemoryBlock& header, std::uint32_t start) {
  return start + ZipFormat::kLocalHeaderSize + recordField<std::uint16_t>(header, ZipFormat::kCentralNameLengthOffset) +
         recordField<std::uint32_t>(header, ZipFormat::kCentralCompressedSizeOffset);
}

// The two records describe the same data: AddFakeDuplicate copies a record
// with only the data-descriptor flag added.
bool sameData(const MemoryBlock& a, const MemoryBlock& b) {
  const auto flagsBeyondDescriptor = [](const MemoryBlock& header) {
    return header.UInt16Value(ZipFormat::kCentralFlagsOffset) | ZipFormat::kDataDescriptorFlag;
  };
  return a.UInt16Value(ZipFormat::kCentralMethodOffset) == b.UInt16Value(ZipFormat::kCentralMethodOffset) &&
         a.UInt32Value(ZipFormat::kCentralCrcOffset) == b.UInt32Value(ZipFormat::kCentralCrcOffset) &&
         a.UInt32Value(ZipFormat::kCentralCompressedSizeOffset) ==
             b.UInt32Value(ZipFormat::kCentralCompressedSizeOffset) &&
         a.UInt32Value(ZipFormat::kCentralSizeOffset) == b.UInt32Value(ZipFormat::kCentralSizeOffset) &&
         flagsBeyondDescriptor(a) == flagsBeyondDescriptor(b);
}

// The indices of entries in the order of their local headers.
std::vector<std::uint32_t> offsetOrder(std::span<const std::shared_ptr<ZipEntry>> entries) {
  std::vector<std::uint32_t> starts;
  starts.reserve(entries.size());
  for (const std::shared_ptr<ZipEntry>& entry : entries) starts.push_back(localHeaderOffsetOf(entry->z_Header()));
  std::vector<std::uint32_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&starts](std::uint32_t a, std::uint32_t b) { return starts[a] < starts[b]; });
  return order;
}

}  // namespace

void ZipMemberLayout::begin(std::uint64_t directoryStart, std::uint64_t directoryEnd, std::size_t expectedRecords) {
  clear();
  mDirectoryStart = directoryStart;
  mDirectoryEnd = directoryEnd;
  mStarts.reserve(expectedRecords + 1);  // the directory joins them at the end
}

void ZipMemberLayout::add(const MemoryBlock& header) {
  if (!mInOrder) return;
  const std::uint32_t start = localHeaderOffsetOf(header);
  if (mGroup && start < mGroup->start) {
    mInOrder = false;  // finish sorts them
    return;
  }
  place(header, start);
}

bool ZipMemberLayout::finish(std::span<const std::shared_ptr<ZipEntry>> entries) {
  if (!mInOrder) {
    const std::uint64_t directoryStart = mDirectoryStart;
    const std::uint64_t directoryEnd = mDirectoryEnd;
    begin(directoryStart, directoryEnd, entries.size());
    for (const std::uint32_t index : offsetOrder(entries)) {
      const MemoryBlock& header = entries[index]->z_Header();
      place(header, localHeaderOffsetOf(header));
      Yield();
    }
  }
  if (mGroup) closeGroup(kNothingFollows);
  mGroup.reset();
  if (mOverlaps) {
    clear();
    return false;
  }
  // The starts came sorted, each once; the directory goes in its place.
  const auto directory = static_cast<std::uint32_t>(mDirectoryStart);
  const auto at = std::lower_bound(mStarts.begin(), mStarts.end(), directory);
  if (at == mStarts.end() || *at != directory) mStarts.insert(at, directory);
  return true;
}

void ZipMemberLayout::place(const MemoryBlock& header, std::uint32_t start) {
  if (mOverlaps) return;
  if (mGroup && start == mGroup->start) {
    join(header);
    return;
  }
  if (mGroup) closeGroup(start);
  if (start >= mDirectoryStart && start < mDirectoryEnd) mOverlaps = true;
  mGroup = Group{&header, start, leastEndOf(header, start), 1, hasDescriptorFlag(header) ? 0u : 1u};
  mStarts.push_back(start);
}

// Records sharing one local header must be duplicates of one member: the
// same data, and at most one of them (the original) without the flag
// AddFakeDuplicate gives its copies. Their names may differ in length.
void ZipMemberLayout::join(const MemoryBlock& header) {
  Group& group = *mGroup;
  if (!sameData(*group.original, header)) mOverlaps = true;
  if (!hasDescriptorFlag(header)) ++group.unflagged;
  group.leastEnd = std::min(group.leastEnd, leastEndOf(header, group.start));
  ++group.records;
}

void ZipMemberLayout::closeGroup(std::uint64_t next) {
  const Group& group = *mGroup;
  if (group.start < mDirectoryStart) next = std::min(next, mDirectoryStart);
  if (group.unflagged > 1 || group.leastEnd > next) mOverlaps = true;
  if (group.records > 1) mShared.push_back(group.start);
}

std::optional<std::uint64_t> ZipMemberLayout::nextStart(std::uint64_t offset) const {
  const auto next = std::upper_bound(mStarts.begin(), mStarts.end(), offset);
  if (next == mStarts.end()) return std::nullopt;
  return *next;
}

bool ZipMemberLayout::isShared(std::uint64_t offset) const {
  return std::binary_search(mShared.begin(), mShared.end(), offset);
}

void ZipMemberLayout::clear() {
  mInOrder = true;
  mOverlaps = false;
  mGroup.reset();
  // Assigned anew, so that the memory goes too.
  mStarts = std::vector<std::uint32_t>();
  mShared = std::vector<std::uint32_t>();
}

}  // namespace velmar
