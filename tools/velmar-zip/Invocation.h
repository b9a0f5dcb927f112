#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "zip/ZipArchive.h"

namespace velmar::cli {

// What the command line asked for, after parsing: the positional arguments
// in the order the command names them, and the option values.
struct Invocation {
  std::vector<std::string> arguments;
  bool json = false;
  // Find the members by walking the local headers, for a damaged directory.
  bool scan = false;
  // Resource forks, type, creator and Finder flags into "._name" sidecars.
  bool withMacData = true;
  // A member that fails part way keeps what was written of it.
  bool keepPartial = false;
  TextEncoding encoding = ZipArchive::EncodedAsUnicode();
  // Adding: members stored without compression, and the MacBinary mode
  // (0 never, 1 files with a resource fork, 2 every file).
  bool store = false;
  std::int32_t macMode = 1;
};

}  // namespace velmar::cli
