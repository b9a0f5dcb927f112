#pragma once

#include <cstdint>
#include <string_view>

namespace velmar {

// CRC-32 of ZIP and gzip; pass the previous result as start to continue over
// a following piece.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t start = 0);

}  // namespace velmar
