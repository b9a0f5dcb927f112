// Where an archive's members and central directory lie, and the check that none overlap.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace velmar {

class ZipEntry;

// Members whose bytes run into each other let a small archive expand without
// bound (the published zip-bomb constructions: members quoting each other's
// headers, many records for one member, a member over the directory). The
// layout refuses them when the directory is read, from the central records,
// and keeps where each part of the archive starts, so that extraction can
// check a member's exact extent from its local header.
class ZipMemberLayout {
 public:
  static constexpr const char* kOverlapMessage = "Overlapped components (possible zip bomb)";

  // Checks the members read from the central directory at [directoryStart,
  // directoryEnd) against each other and against the directory. Records that
  // share one local header must be duplicates of one member as
  // AddFakeDuplicate writes them. False when anything overlaps; the layout is
  // then empty.
  bool build(std::span<const std::shared_ptr<ZipEntry>> entries, std::uint64_t directoryStart,
             std::uint64_t directoryEnd);
  // Where the next part after the local header at offset starts; nothing
  // when no part is known to follow it.
  std::optional<std::uint64_t> nextStart(std::uint64_t offset) const;
  // Several records share the local header at offset.
  bool isShared(std::uint64_t offset) const;
  void clear();

 private:
  // Local headers and the directory, sorted, each once.
  std::vector<std::uint32_t> mStarts;
  // Local headers that several records share, sorted.
  std::vector<std::uint32_t> mShared;
};

}  // namespace velmar
