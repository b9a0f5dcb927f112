// Tests of the byte arena: ranges never overlap, large requests included.
#include "platform/ByteArena.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmar {
namespace {

// Every range handed out keeps its bytes while later ones are filled: small
// ones share blocks, large ones get their own, and a large one between small
// ones does not cut the current block short.
TEST(ByteArenaTest, RangesNeverOverlap) {
  ByteArena arena;
  EXPECT_EQ(arena.allocate(0), nullptr);
  const std::vector<std::size_t> sizes = {1, 46, 70000, 3, 16384, 16385, 0, 65535, 200, 65536, 7};
  struct Kept {
    const char* at;
    std::string bytes;
  };
  std::vector<Kept> kept;
  for (int round = 0; round < 20; ++round) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      const std::string bytes(sizes[i], static_cast<char>('a' + (round * sizes.size() + i) % 26));
      char* at = arena.allocate(bytes.size());
      if (!bytes.empty()) bytes.copy(at, bytes.size());
      kept.push_back({at, bytes});
    }
  }
  for (const Kept& k : kept) {
    EXPECT_EQ(std::string_view(k.at, k.bytes.size()), k.bytes);
  }
}

}  // namespace
}  // namespace velmar
