// ZipFolderChildIndex: one hash table that finds the nodes of a whole folder tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmar {

// Node numbers by hash, with open addressing and linear probing: one table
// for the whole tree instead of a dictionary per folder. The caller makes the
// hash and decides which of the nodes stored under it is the one it wants;
// nodes are never taken out (the tree marks the ones it detaches).
class ZipFolderChildIndex {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  // The first node stored under hash for which matches(node) is true; kNone when none is.
  template <typename Matches>
  std::uint32_t find(std::uint32_t hash, Matches matches) const {
    if (mSlots.empty()) return kNone;
    const std::size_t mask = mSlots.size() - 1;
    for (std::size_t at = hash & mask; mSlots[at].node != kNone; at = (at + 1) & mask) {
      if (mSlots[at].hash == hash && matches(mSlots[at].node)) return mSlots[at].node;
    }
    return kNone;
  }

  void insert(std::uint32_t hash, std::uint32_t node);

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t node = kNone;
  };

  // Doubles the table, which stays at most three quarters full.
  void grow();
  void place(Slot slot);

  std::vector<Slot> mSlots;  // a power of two in size
  std::size_t mUsed = 0;
};

}  // namespace velmar
