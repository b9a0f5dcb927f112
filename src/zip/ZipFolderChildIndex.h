// ZipFolderChildIndex: one hash table that finds the nodes of a whole folder tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmar {

// Node numbers by hash, with open addressing and linear probing: one table
// for the whole tree instead of a dictionary per folder. The table holds
// only the numbers; the caller keeps each node's hash, tells a wanted node
// from the others stored under the same slot run, and never takes a node
// out (the tree marks the ones it detaches).
class ZipFolderChildIndex {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  // The first node on hash's probe run for which matches(node) is true; kNone when none is.
  template <typename Matches>
  std::uint32_t find(std::uint32_t hash, Matches matches) const {
    if (mSlots.empty()) return kNone;
    const std::size_t mask = mSlots.size() - 1;
    for (std::size_t at = hash & mask; mSlots[at] != kNone; at = (at + 1) & mask) {
      if (matches(mSlots[at])) return mSlots[at];
    }
    return kNone;
  }

  // hashOf(node) gives the hash of a node stored before, for moving it when the table grows.
  template <typename HashOf>
  void insert(std::uint32_t hash, std::uint32_t node, HashOf hashOf) {
    // Three quarters full at most, so that probe runs stay short.
    if ((mUsed + 1) * 4 > mSlots.size() * 3) {
      std::vector<std::uint32_t> old(mSlots.empty() ? kInitialSlots : mSlots.size() * 2, kNone);
      old.swap(mSlots);
      for (const std::uint32_t moved : old) {
        if (moved != kNone) place(hashOf(moved), moved);
      }
    }
    place(hash, node);
    ++mUsed;
  }

 private:
  static constexpr std::size_t kInitialSlots = 16;

  void place(std::uint32_t hash, std::uint32_t node) {
    const std::size_t mask = mSlots.size() - 1;
    std::size_t at = hash & mask;
    while (mSlots[at] != kNone) at = (at + 1) & mask;
    mSlots[at] = node;
  }

  std::vector<std::uint32_t> mSlots;  // a power of two in size
  std::size_t mUsed = 0;
};

}  // namespace velmar
