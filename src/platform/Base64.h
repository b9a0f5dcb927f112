#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmar {

// Base64 (RFC 4648 alphabet, "=" padding). With lineLength > 0 a CR LF pair
// follows every lineLength characters except at the very end; 0 gives one line.
std::string EncodeBase64(std::string_view bytes, std::size_t lineLength = 76);
// Characters outside the alphabet (line breaks, spaces) are skipped; decoding
// stops at the first "=".
std::string DecodeBase64(std::string_view text);

}  // namespace velmar
