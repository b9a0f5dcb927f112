// Where an archive's members and central directory lie, and the check that none overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/MemoryBlock.h"

namespace velmar {

class ZipEntry;

// Members whose bytes run into each other let a small archive expand without
// bound (the published zip-bomb constructions: members quoting each other's
// headers, many records for one member, a member over the directory). The
// layout refuses them while the directory is read, from the central records,
// and keeps where each part of the archive starts, so that extraction can
// check a member's exact extent from its local header.
class ZipMemberLayout {
 public:
  static constexpr const char* kOverlapMessage = "Overlapped components (possible zip bomb)";

  // Reading a directory at [directoryStart, directoryEnd): begin, add each
  // record in directory order, finish.
  void begin(std::uint64_t directoryStart, std::uint64_t directoryEnd, std::size_t expectedRecords);
  // Records that come in the order of their local headers, as writers lay
  // members out, are checked as they come, while they are at hand. header
  // stays where it is until finish (the entry's own).
  void add(const MemoryBlock& header);
  // entries are the records added, in the same order; they are sorted only
  // when they did not come in order. False when members overlap each other
  // or the directory, or records sharing one local header are not duplicates
  // of one member as AddFakeDuplicate writes them; the layout is then empty.
  bool finish(std::span<const std::shared_ptr<ZipEntry>> entries);

  // Where the next part after the local header at offset starts; nothing
  // when no part is known to follow it.
  std::optional<std::uint64_t> nextStart(std::uint64_t offset) const;
  // Several records share the local header at offset.
  bool isShared(std::uint64_t offset) const;
  void clear();

 private:
  // The records at one local header, placed so far.
  struct Group {
    const MemoryBlock* original = nullptr;  // the first record's header
    std::uint32_t start = 0;
    // The least the member takes: its local header with the shortest of its
    // names, and its data.
    std::uint64_t leastEnd = 0;
    std::size_t records = 0;
    std::size_t unflagged = 0;  // without the data-descriptor flag
  };

  // Takes the next record in the order of the local headers.
  void place(const MemoryBlock& header, std::uint32_t start);
  void join(const MemoryBlock& header);
  // Checks the group against where the next part starts.
  void closeGroup(std::uint64_t next);

  std::uint64_t mDirectoryStart = 0;
  std::uint64_t mDirectoryEnd = 0;
  bool mInOrder = true;
  bool mOverlaps = false;
  std::optional<Group> mGroup;
  // Local headers and the directory, sorted, each once.
  std::vector<std::uint32_t> mStarts;
  // Local headers that several records share, sorted.
  std::vector<std::uint32_t> mShared;
};

}  // namespace velmar
