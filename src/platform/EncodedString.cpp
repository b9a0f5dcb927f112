// Bytes with their declared encoding: declaring, converting and reading them as UTF-8.
#include "platform/EncodedString.h"

#include <utility>

namespace velmar {

EncodedString EncodedString::DefineEncoding(std::string bytes, const TextEncoding& encoding) {
  return {std::move(bytes), encoding};
}

EncodedString EncodedString::ConvertEncoding(const TextEncoding& target) const {
  const TextEncoding to = target.IsNull() ? TextEncoding::SystemDefault() : target;
  return {TextEncoding::Convert(bytes, encoding, to), to};
}

std::string EncodedString::ToUTF8() const {
  return TextEncoding::Convert(bytes, encoding, TextEncoding::UTF8());
}

}  // namespace velmar
