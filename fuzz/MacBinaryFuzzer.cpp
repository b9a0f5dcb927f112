// libFuzzer target: MacBinary detection on its own. The bytes are the data of
// a stored member; the reader decides whether they start with a MacBinary
// header (I, II or III) and unwraps data and resource fork if so.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const auto detection : {velmar::fuzzing::MacBinaryOne::kIgnore, velmar::fuzzing::MacBinaryOne::kDetect}) {
    velmar::fuzzing::exerciseMembers({{.name = "Read Me.bin", .data = bytes, .method = 0}}, detection);
  }
  return 0;
}
