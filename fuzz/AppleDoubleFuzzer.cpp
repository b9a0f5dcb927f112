// libFuzzer target: AppleDouble files, as the sidecar store decodes a "._name"
// file beside an item and as the archive reader merges a "__MACOSX/._name"
// companion into its member. What the store decodes must survive its own
// encoding unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzArchive.h"
#include "platform/MacMetadata.h"
#include "platform/MacMetadataStore.h"

namespace {

using velmar::MacMetadata;
using velmar::MacMetadataStore;

bool same(const MacMetadata& a, const MacMetadata& b) {
  return a.type == b.type && a.creator == b.creator && a.finderFlags == b.finderFlags &&
         a.extendedFinderFlags == b.extendedFinderFlags && a.resourceFork == b.resourceFork;
}

void decodeSidecar(const std::string& bytes) {
  MacMetadata decoded;
  if (!MacMetadataStore::Decode(bytes, decoded)) return;
  MacMetadata again;
  if (!MacMetadataStore::Decode(MacMetadataStore::Encode(decoded), again) || !same(decoded, again)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  decodeSidecar(bytes);
  velmar::fuzzing::exerciseMembers({{.name = "Notes.txt", .data = "Notizen\n", .method = 0},
                                    {.name = "__MACOSX/._Notes.txt", .data = bytes, .method = 0}},
                                   velmar::fuzzing::MacBinaryOne::kIgnore);
  return 0;
}
