#include "zip/ZipMemberLayout.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "platform/MemoryBlock.h"
#include "platform/Yield.h"
#include "zip/ZipConfig.h"
#include "zip/ZipEntry.h"

namespace velmar {

namespace {

constexpr std::uint64_t kLocalHeaderSize = ZipConfig::ShortFileHeader::kSize;
constexpr std::uint64_t kNothingFollows = std::numeric_limits<std::uint64_t>::max();

// The central records in the order of their local headers.
class SortedRecords {
 public:
  // Writers lay members out in directory order, so a sort is rarely needed.
  SortedRecords(std::span<const std::shared_ptr<ZipEntry>> entries, const std::vector<std::uint32_t>& starts)
      : mEntries(entries), mStarts(starts) {
    if (std::is_sorted(starts.begin(), starts.end())) return;
    mOrder.resize(starts.size());
    std::iota(mOrder.begin(), mOrder.end(), 0u);
    std::stable_sort(mOrder.begin(), mOrder.end(),
                     [&starts](std::uint32_t a, std::uint32_t b) { return starts[a] < starts[b]; });
  }

  std::size_t size() const { return mStarts.size(); }
  std::uint32_t startAt(std::size_t k) const { return mStarts[indexAt(k)]; }
  const MemoryBlock& headerAt(std::size_t k) const { return mEntries[indexAt(k)]->z_Header(); }

 private:
  std::size_t indexAt(std::size_t k) const { return mOrder.empty() ? k : mOrder[k]; }

  std::span<const std::shared_ptr<ZipEntry>> mEntries;
  const std::vector<std::uint32_t>& mStarts;  // in list order
  std::vector<std::uint32_t> mOrder;          // empty: the list's own
};

bool hasDescriptorFlag(const MemoryBlock& header) {
  return (header.UInt16Value(ZipEntry::kFlagsOffset) & ZipConfig::kDataDescriptorFlag) != 0;
}

// The two records describe the same data: AddFakeDuplicate copies a record
// with only the data-descriptor flag added.
bool sameData(const MemoryBlock& a, const MemoryBlock& b) {
  const auto flagsBeyondDescriptor = [](const MemoryBlock& header) {
    return header.UInt16Value(ZipEntry::kFlagsOffset) | ZipConfig::kDataDescriptorFlag;
  };
  return a.UInt16Value(ZipEntry::kMethodOffset) == b.UInt16Value(ZipEntry::kMethodOffset) &&
         a.UInt32Value(ZipEntry::kCrcOffset) == b.UInt32Value(ZipEntry::kCrcOffset) &&
         a.UInt32Value(ZipEntry::kCompressedSizeOffset) == b.UInt32Value(ZipEntry::kCompressedSizeOffset) &&
         a.UInt32Value(ZipEntry::kSizeOffset) == b.UInt32Value(ZipEntry::kSizeOffset) &&
         flagsBeyondDescriptor(a) == flagsBeyondDescriptor(b);
}

// The records at [first, last) share one local header: a lone record, or
// duplicates of one member with the same data, of which at most one (the
// original) lacks the flag AddFakeDuplicate gives its copies. Gives the least
// the member takes: its local header with the shortest of the names, and its
// data. The local extra field, which may differ from the central one, is
// left to extraction, which reads the local header.
std::optional<std::uint64_t> leastEnd(const SortedRecords& records, std::size_t first, std::size_t last) {
  const MemoryBlock& original = records.headerAt(first);
  std::uint16_t shortestName = original.UInt16Value(ZipEntry::kNameLengthOffset);
  std::size_t unflagged = 0;
  for (std::size_t k = first; k < last; ++k) {
    const MemoryBlock& header = records.headerAt(k);
    if (!sameData(original, header)) return std::nullopt;
    if (!hasDescriptorFlag(header)) ++unflagged;
    shortestName = std::min(shortestName, header.UInt16Value(ZipEntry::kNameLengthOffset));
  }
  if (unflagged > 1) return std::nullopt;
  return records.startAt(first) + kLocalHeaderSize + shortestName +
         original.UInt32Value(ZipEntry::kCompressedSizeOffset);
}

}  // namespace

bool ZipMemberLayout::build(std::span<const std::shared_ptr<ZipEntry>> entries, std::uint64_t directoryStart,
                            std::uint64_t directoryEnd) {
  clear();
  std::vector<std::uint32_t> starts;
  starts.reserve(entries.size() + 1);  // the directory joins them at the end
  for (const std::shared_ptr<ZipEntry>& entry : entries) {
    starts.push_back(entry->z_Header().UInt32Value(ZipEntry::kLocalHeaderOffset));
  }
  const SortedRecords records(entries, starts);
  for (std::size_t first = 0, last = 0; first < records.size(); first = last) {
    const std::uint32_t start = records.startAt(first);
    for (last = first + 1; last < records.size() && records.startAt(last) == start;) ++last;
    std::uint64_t next = last < records.size() ? records.startAt(last) : kNothingFollows;
    if (start < directoryStart) next = std::min(next, directoryStart);
    const bool insideDirectory = start >= directoryStart && start < directoryEnd;
    const std::optional<std::uint64_t> end = leastEnd(records, first, last);
    if (insideDirectory || !end || *end > next) {
      clear();
      return false;
    }
    if (last - first > 1) mShared.push_back(start);
    Yield();
  }
  starts.push_back(static_cast<std::uint32_t>(directoryStart));
  if (!std::is_sorted(starts.begin(), starts.end())) std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  mStarts = std::move(starts);
  return true;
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
  // Assigned anew, so that the memory goes too.
  mStarts = std::vector<std::uint32_t>();
  mShared = std::vector<std::uint32_t>();
}

}  // namespace velmar
