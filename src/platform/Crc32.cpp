#include "platform/Crc32.h"

#include <zlib.h>

namespace velmar {

std::uint32_t Crc32(std::string_view bytes, std::uint32_t start) {
  return static_cast<std::uint32_t>(
      crc32_z(start, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

}  // namespace velmar
