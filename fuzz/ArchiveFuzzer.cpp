// libFuzzer target: arbitrary bytes opened as an archive through its
// directory, read-only from memory, then listed, verified and extracted into
// memory member by member.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ArchiveExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  velmar::fuzzing::exerciseArchiveBytes(bytes, velmar::fuzzing::ArchiveReading::kDirectory);
  return 0;
}
