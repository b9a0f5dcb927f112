// Reading a Range request header.
#include "ByteRange.h"

#include <regex>

namespace velmar::demo {

// Accepts only one range of the form "bytes=N-" or "bytes=N-M" and ignores M; a start too large
// for 64 bits makes stoull throw, which also yields nothing.
std::optional<std::uint64_t> RequestedStart(const std::string& rangeHeader) {
  static const std::regex kSingleRange(R"(^\s*bytes\s*=\s*(\d+)-\d*\s*$)");
  std::smatch match;
  if (!std::regex_match(rangeHeader, match, kSingleRange)) return std::nullopt;
  try {
    return std::stoull(match[1].str());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace velmar::demo
