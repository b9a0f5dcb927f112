#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "zip/ExtractionOptions.h"
#include "zip/ZipArchive.h"

namespace velmar::cli {

// What the command line asked for, after parsing: the positional arguments
// in the order the command names them, and the option values.
struct Invocation {
  std::vector<std::string> arguments;
  bool json = false;
  // Find the members by walking the local headers, for a damaged directory.
  bool scan = false;
  // Extracting: Mac data into "._name" sidecars, execute bits for files
  // from systems without Unix modes (off, as unzip does it), what a member
  // that fails part-way leaves behind.
  ExtractionOptions extraction{.markExecutables = false};
  TextEncoding encoding = ZipArchive::EncodedAsUnicode();
  // Adding: members stored without compression, and the MacBinary mode
  // (0 never, 1 files with a resource fork, 2 every file).
  bool store = false;
  std::int32_t macMode = ZipArchive::kMacModeForksAsMacBinary;
};

}  // namespace velmar::cli
