// Handing out byte ranges from large shared blocks.
#include "platform/ByteArena.h"

#include <utility>

namespace velmar {

char* ByteArena::allocate(std::size_t size) {
  if (size == 0) return nullptr;
  if (size > kOwnBlockSize) {
    // The current block goes on being filled: mFree still points into it.
    auto own = std::make_unique_for_overwrite<char[]>(size);
    char* at = own.get();
    mBlocks.push_back(std::move(own));
    return at;
  }
  if (size > mLeft) {
    mBlocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    mFree = mBlocks.back().get();
    mLeft = kBlockSize;
  }
  char* at = mFree;
  mFree += size;
  mLeft -= size;
  return at;
}

}  // namespace velmar
