#pragma once

#include <string>

#include "platform/TextEncoding.h"

namespace velmar {

// Bytes together with the encoding they are declared to be in (null: none
// declared, taken as the system default).
struct EncodedString {
  std::string bytes;
  TextEncoding encoding;

  // The same bytes, declared to be in encoding; nothing is converted or checked.
  static EncodedString DefineEncoding(std::string bytes, const TextEncoding& encoding);

  // The text re-encoded into target (see TextEncoding::Convert).
  EncodedString ConvertEncoding(const TextEncoding& target) const;
  std::string ToUTF8() const;

  friend bool operator==(const EncodedString&, const EncodedString&) = default;
};

}  // namespace velmar
