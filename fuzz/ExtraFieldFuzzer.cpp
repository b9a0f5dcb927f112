// libFuzzer target: the extra-field walk. The bytes are the extra field of a
// member, in its local header, in its directory record or in both (chosen by
// the first byte), so the Mac, Unix and ZIP64 fields are read as the archive
// reader meets them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzArchive.h"

namespace {

// An extra field's length is a 16-bit field of both headers.
constexpr std::size_t kMaxExtraLength = 0xFFFF;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t placement = data[0] % 3;
  const std::string extra(reinterpret_cast<const char*>(data) + 1, std::min(size - 1, kMaxExtraLength));
  velmar::testing::FixtureMember member{.name = "mac.txt", .data = "Velmar Install\n", .method = 0};
  if (placement != 1) member.localExtra = extra;
  if (placement != 2) member.centralExtra = extra;
  velmar::fuzzing::exerciseMembers({member}, velmar::fuzzing::MacBinaryOne::kIgnore);
  return 0;
}
