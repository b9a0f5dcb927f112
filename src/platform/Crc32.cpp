// The CRC-32 of ZIP and gzip, computed by libdeflate.
#include "platform/Crc32.h"

#include <libdeflate.h>

namespace velmar {

std::uint32_t Crc32(std::string_view bytes, std::uint32_t start) {
  // libdeflate's CRC-32 is several times faster than zlib's, same polynomial and chaining.
  return libdeflate_crc32(start, bytes.data(), bytes.size());
}

}  // namespace velmar
