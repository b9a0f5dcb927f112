/*
 * Keeps hash and node pairs in an open-addressing table: insert grows it before it passes three
 * quarters full, grow doubles it from 16 slots and re-places each occupied slot, and place probes
 * linearly from the hash's masked bits.
 */
#include "zip/ZipFolderChildIndex.h"


namespace velmar {

namespace {

constexpr std::size_t kInitialSlots = 16;

}  // namespace

void ZipFolderChildIndex::insert(std::uint32_t hash, std::uint32_t node) {
  // Three quarters full at most, so that probe runs stay short.
  if ((mUsed + 1) * 4 > mSlots.size() * 3) grow();
  place({hash, node});
  ++mUsed;
}

void ZipFolderChildIndex::grow() {
  std::vector<Slot> old(mSlots.empty() ? kInitialSlots : mSlots.size() * 2);
  old.swap(mSlots);
  for (const Slot& slot : old) {
    if (slot.node != kNone) place(slot);
  }
}

void ZipFolderChildIndex::place(Slot slot) {
  const std::size_t mask = mSlots.size() - 1;
  std::size_t at = slot.hash & mask;
  while (mSlots[at].node != kNone) at = (at + 1) & mask;
  mSlots[at] = slot;
}

}  // namespace velmar
