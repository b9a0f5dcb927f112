#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmar::testing {

// The same bytes every run that deflate cannot shrink, so data takes several
// chunks whichever way it is stored.
inline std::string noiseBytes(std::size_t length) {
  std::string bytes(length, '\0');
  std::uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

}  // namespace velmar::testing
