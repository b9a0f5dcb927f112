// Reading a Range request header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmar::demo {

// Where "bytes=N-" or "bytes=N-M" asks a file to start; nothing for other
// forms (several ranges, a suffix), which the server answers with the whole file.
std::optional<std::uint64_t> RequestedStart(const std::string& rangeHeader);

}  // namespace velmar::demo
