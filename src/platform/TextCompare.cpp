// Case-insensitive comparison and case folding of UTF-8 names; stray bytes match only themselves.
#include "platform/TextCompare.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace velmar {

namespace {

// One unit of a UTF-8 string: a code point, or a stray byte mapped above the
// Unicode range so that it never equals a real character.
constexpr char32_t kStrayByteBase = 0x110000;

struct Unit {
  char32_t value;
  std::size_t length;  // bytes consumed
};

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Strict decoding: overlong forms, surrogates and values above U+10FFFF are
// stray bytes, one at a time.
Unit decodeUnit(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return {kStrayByteBase + lead, 1};
  }
  if (at + length > text.size()) return {kStrayByteBase + lead, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if (!isContinuation(next)) return {kStrayByteBase + lead, 1};
    value = (value << 6) | (next & 0x3F);
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (value < minimum || value > 0x10FFFF || surrogate) return {kStrayByteBase + lead, 1};
  return {value, length};
}

locale_t utf8Locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

// Upper then lower case gives the simple folding for the letters whose
// lower case alone does not (long s, final sigma, micro sign, Kelvin sign).
char32_t fold(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
  // Dotted capital and dotless small i fold to themselves except in Turkish.
  if (c >= kStrayByteBase || c == 0x130 || c == 0x131) return c;
  const locale_t locale = utf8Locale();
  if (locale == static_cast<locale_t>(0)) return c;
  const wint_t upper = towupper_l(static_cast<wint_t>(c), locale);
  return static_cast<char32_t>(towlower_l(upper, locale));
}

void appendUTF8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a == b) return true;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const Unit ua = decodeUnit(a, i);
    const Unit ub = decodeUnit(b, j);
    if (ua.value != ub.value && fold(ua.value) != fold(ub.value)) return false;
    i += ua.length;
    j += ub.length;
  }
  return i == a.size() && j == b.size();
}

std::string FoldCase(std::string_view utf8) {
  // Most names are ASCII, which folds byte by byte; trees fold every name.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string folded(utf8);
    for (char& c : folded) c = static_cast<char>(fold(static_cast<unsigned char>(c)));
    return folded;
  }
  std::string folded;
  folded.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const Unit unit = decodeUnit(utf8, at);
    if (unit.value >= kStrayByteBase) {
      folded += utf8[at];
    } else {
      appendUTF8(folded, fold(unit.value));
    }
    at += unit.length;
  }
  return folded;
}

}  // namespace velmar
