// libFuzzer target: the damaged-archive scan on its own. The bytes are read
// as a run of local headers (as when a user rescues an archive whose directory
// is lost), then everything the scan found is listed, verified and extracted.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ArchiveExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  velmar::fuzzing::exerciseArchiveBytes(bytes, velmar::fuzzing::ArchiveReading::kScan);
  return 0;
}
