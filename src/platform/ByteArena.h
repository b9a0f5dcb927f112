// ByteArena: many small byte strings kept in a few large blocks.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace velmar {

// Hands out byte ranges that live as long as the arena and are never freed
// one by one: an archive keeps the names of hundreds of thousands of members
// this way without a heap block (and its overhead) per name.
class ByteArena {
 public:
  // Room for size bytes, not initialised; nullptr for size 0.
  char* allocate(std::size_t size);

 private:
  // Large enough that the blocks cost nothing beside the bytes they hold.
  static constexpr std::size_t kBlockSize = 64 * 1024;
  // Larger requests get a block of their own, so that the current block
  // is not left part empty.
  static constexpr std::size_t kOwnBlockSize = kBlockSize / 4;

  std::vector<std::unique_ptr<char[]>> mBlocks;
  char* mFree = nullptr;
  std::size_t mLeft = 0;
};

}  // namespace velmar
