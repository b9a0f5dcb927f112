// The known text encodings by number, and conversion between them through iconv with a replacement character.
#include "platform/TextEncoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "platform/Exceptions.h"

namespace velmar {

struct TextEncoding::Entry {
  std::uint32_t base;
  const char* iconvName;
  bool asciiCompatible;  // bytes 0x00-0x7F mean ASCII, so pure ASCII needs no conversion
};

// glibc has no tables for Apple's Japanese, Chinese and Korean scripts; these
// extend the national standards used here, which cover the names found in
// archives. Scripts without a faithful table (Greek, Arabic, Hebrew, ...) are absent.
const TextEncoding::Entry* TextEncoding::entryFor(std::uint32_t base) {
  static const Entry kEntries[] = {
      {kMacRoman, "MACINTOSH", true},
      {1, "SHIFT_JIS", false},  // Mac Japanese: 0x5C is the yen sign
      {2, "BIG5", true},        // Mac Chinese Traditional
      {3, "EUC-KR", true},      // Mac Korean
      {7, "MAC-CYRILLIC", true},
      {25, "GB2312", true},  // Mac Chinese Simplified
      {29, "MAC-CENTRALEUROPE", true},
      {37, "MAC-IS", true},   // Mac Icelandic
      {152, "MAC-UK", true},  // Mac Ukrainian
      {kDOSLatinUS, "CP437", true},
      {kWindowsLatin1, "CP1252", true},
      {kUTF8, "UTF-8", true},
  };
  const auto* found = std::find_if(std::begin(kEntries), std::end(kEntries),
                                   [base](const Entry& entry) { return entry.base == base; });
  return found == std::end(kEntries) ? nullptr : found;
}

TextEncoding TextEncoding::FromBase(std::uint32_t base) { return TextEncoding(entryFor(base)); }
TextEncoding TextEncoding::UTF8() { return FromBase(kUTF8); }
TextEncoding TextEncoding::MacRoman() { return FromBase(kMacRoman); }
TextEncoding TextEncoding::DOSLatinUS() { return FromBase(kDOSLatinUS); }
TextEncoding TextEncoding::WindowsLatin1() { return FromBase(kWindowsLatin1); }
TextEncoding TextEncoding::WindowsANSI() { return WindowsLatin1(); }
TextEncoding TextEncoding::SystemDefault() { return UTF8(); }
TextEncoding TextEncoding::SystemFont() { return MacRoman(); }

std::uint32_t TextEncoding::Base() const {
  if (IsNull()) throw RuntimeError("Base of a null text encoding");
  return mEntry->base;
}

std::string_view TextEncoding::Name() const { return IsNull() ? "" : mEntry->iconvName; }

namespace {

// Conversions go through wchar_t (UCS-4 with glibc) in two steps, so that a
// character the target lacks is known as one code point and replaced once.
constexpr const char* kWide = "WCHAR_T";

// iconv descriptors are costly to open and conversion runs once per archive
// member name, so each thread keeps the ones it opened.
class ConverterCache {
 public:
  ConverterCache() = default;
  ConverterCache(const ConverterCache&) = delete;
  ConverterCache& operator=(const ConverterCache&) = delete;
  ~ConverterCache() {
    for (const auto& [key, converter] : mConverters) iconv_close(converter);
  }

  iconv_t get(const char* to, const char* from) {
    const auto key = std::make_pair(to, from);
    if (const auto found = mConverters.find(key); found != mConverters.end()) return found->second;
    const iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
      throw UnsupportedFormatError(std::string("no converter from ") + from + " to " + to);
    }
    mConverters.emplace(key, converter);
    return converter;
  }

 private:
  // Keyed by the addresses of the table's names, which never move.
  std::map<std::pair<const char*, const char*>, iconv_t> mConverters;
};

ConverterCache& converters() {
  thread_local ConverterCache cache;
  return cache;
}

// Runs input through converter. A sequence it refuses (invalid input or a
// character the target lacks) is replaced by replacement and skipped by
// skipBytes; a sequence cut off at the end is replaced and dropped.
std::string runConverter(iconv_t converter, std::string_view input, std::size_t skipBytes,
                         std::string_view replacement, std::size_t expectedSize) {
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  std::string output(expectedSize + replacement.size() + 16, '\0');
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  std::size_t used = 0;
  for (;;) {
    char* out = output.data() + used;
    std::size_t outLeft = output.size() - used;
    const bool finishing = inLeft == 0;
    const std::size_t result = finishing ? iconv(converter, nullptr, nullptr, &out, &outLeft)
                                         : iconv(converter, &in, &inLeft, &out, &outLeft);
    const int error = errno;
    used = static_cast<std::size_t>(out - output.data());
    if (result != static_cast<std::size_t>(-1)) {
      if (finishing) break;
      continue;
    }
    if (error == E2BIG) {
      output.resize(output.size() * 2);
      continue;
    }
    if (output.size() - used < replacement.size()) output.resize(output.size() * 2);
    std::memcpy(output.data() + used, replacement.data(), replacement.size());
    used += replacement.size();
    const std::size_t skipped = error == EILSEQ ? std::min(skipBytes, inLeft) : inLeft;
    in += skipped;
    inLeft -= skipped;
  }
  output.resize(used);
  return output;
}

bool isAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string TextEncoding::Convert(std::string_view bytes, const TextEncoding& from,
                                  const TextEncoding& to) {
  const Entry* source = from.IsNull() ? SystemDefault().mEntry : from.mEntry;
  const Entry* target = to.IsNull() ? SystemDefault().mEntry : to.mEntry;
  if (source == target || (source->asciiCompatible && target->asciiCompatible && isAscii(bytes))) {
    return std::string(bytes);
  }
  static constexpr wchar_t kReplacementCharacter = L'\uFFFD';
  const std::string wide = runConverter(
      converters().get(kWide, source->iconvName), bytes, 1,
      std::string_view(reinterpret_cast<const char*>(&kReplacementCharacter), sizeof(wchar_t)),
      bytes.size() * sizeof(wchar_t));
  return runConverter(converters().get(target->iconvName, kWide), wide, sizeof(wchar_t), "?",
                      wide.size() / sizeof(wchar_t) * 2);
}

}  // namespace velmar
