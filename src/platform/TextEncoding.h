#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmar {

// A character encoding, known by its number ("base"): Mac script encodings
// by script code (Mac Roman = 0), DOS Latin US = 0x0400, Windows Latin 1 =
// 0x0500, UTF-8 = 0x08000100. A default-constructed encoding is null: "no
// encoding", which conversion takes as the system default.
class TextEncoding {
 public:
  static constexpr std::uint32_t kMacRoman = 0;
  static constexpr std::uint32_t kDOSLatinUS = 0x0400;
  static constexpr std::uint32_t kWindowsLatin1 = 0x0500;
  static constexpr std::uint32_t kUTF8 = 0x08000100;

  TextEncoding() = default;

  // Null when this system has no table for that number.
  static TextEncoding FromBase(std::uint32_t base);
  static TextEncoding UTF8();
  static TextEncoding MacRoman();
  static TextEncoding DOSLatinUS();
  static TextEncoding WindowsLatin1();
  static TextEncoding WindowsANSI();    // Windows Latin 1
  static TextEncoding SystemDefault();  // UTF-8 on Linux
  static TextEncoding SystemFont();     // Linux has no system font script: Mac Roman

  bool IsNull() const { return mEntry == nullptr; }
  // The number; throws RuntimeError for a null encoding.
  std::uint32_t Base() const;
  // The iconv name, e.g. "CP437"; empty for a null encoding.
  std::string_view Name() const;

  // bytes re-encoded from one encoding into another. A character the target
  // cannot hold becomes '?'; a byte sequence invalid in the source becomes
  // U+FFFD (so '?' in a single-byte target). Equal encodings return the bytes
  // unchanged, valid or not.
  static std::string Convert(std::string_view bytes, const TextEncoding& from,
                             const TextEncoding& to);

  friend bool operator==(const TextEncoding& a, const TextEncoding& b) {
    return a.mEntry == b.mEntry;
  }

 private:
  struct Entry;  // a row of the table of known encodings
  static const Entry* entryFor(std::uint32_t base);
  explicit TextEncoding(const Entry* entry) : mEntry(entry) {}

  const Entry* mEntry = nullptr;
};

}  // namespace velmar
