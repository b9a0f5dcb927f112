#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace velmar {

// What the Mac keeps beside a file's data: type, creator, Finder flags and the
// resource fork. Type and creator are four bytes; all zero (or empty) means none.
struct MacMetadata {
  std::string type = std::string(4, '\0');
  std::string creator = std::string(4, '\0');
  std::uint16_t finderFlags = 0;
  // Script code (high byte) and extended Finder flags (low byte).
  std::uint16_t extendedFinderFlags = 0;
  std::string resourceFork;

  bool IsEmpty() const {
    auto isZero = [](const std::string& code) {
      return std::all_of(code.begin(), code.end(), [](char c) { return c == '\0'; });
    };
    return isZero(type) && isZero(creator) && finderFlags == 0 && extendedFinderFlags == 0 &&
           resourceFork.empty();
  }
};

}  // namespace velmar
