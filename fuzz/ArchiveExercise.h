// What the archive fuzzers do with an archive once it is open: every reading
// operation a caller can reach, extraction into memory included.
#pragma once

#include <cstddef>
#include <string>

namespace velmar {
class ZipArchive;
}

namespace velmar::fuzzing {

// Keeps the optimiser from dropping calls whose results nothing else uses.
void consume(std::size_t value);

// Opens bytes read-only from memory, the directory read or the local headers
// scanned, and exercises what opened.
enum class ArchiveReading { kDirectory, kScan };
void exerciseArchiveBytes(const std::string& bytes, ArchiveReading reading);

// Lists, walks the tree of, verifies and extracts every member of an open archive.
void exerciseArchive(ZipArchive& archive);

}  // namespace velmar::fuzzing
