// Base64 encoding with optional CR LF line breaks, and a decoding that skips what is not in the alphabet.
#include "platform/Base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace velmar {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotInAlphabet = -1;

// Built at compile time: each of the 256 byte values maps to -1, except the 64 alphabet
// characters, which map to their position.
constexpr std::array<int, 256> makeDecodeTable() {
  std::array<int, 256> table{};
  table.fill(kNotInAlphabet);
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}

constexpr std::array<int, 256> kDecodeTable = makeDecodeTable();

}  // namespace

std::string EncodeBase64(std::string_view bytes, std::size_t lineLength) {
  std::string plain;
  // Four characters per started group of three bytes; for example, 5 bytes reserve 8.
  plain.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      // Bytes past the end of the input count as zero, so the last group is always 24 bits.
      const auto byte = k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u;
      group = group << 8 | byte;
    }
    for (std::size_t k = 0; k < 4; ++k) {
      // n input bytes give n + 1 characters, and the rest of the four is '='. For example, the
      // single byte 0x4D gives group 0x4D0000, characters 19 and 16, and so "TQ==".
      plain += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
  }
  if (lineLength == 0 || plain.size() <= lineLength) return plain;
  std::string wrapped;
  // Room for a CR LF after each full line.
  wrapped.reserve(plain.size() + plain.size() / lineLength * 2);
  for (std::size_t i = 0; i < plain.size(); i += lineLength) {
    if (i > 0) wrapped += "\r\n";
    wrapped.append(plain, i, lineLength);
  }
  return wrapped;
}

std::string DecodeBase64(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int bitCount = 0;
  for (const char c : text) {
    if (c == '=') break;
    const int value = kDecodeTable[static_cast<unsigned char>(c)];
    if (value == kNotInAlphabet) continue;
    // Keeps only the low 24 bits and emits a byte once 8 bits have gathered. For example, "TQ"
    // gives 12 bits, emits 0x4D and drops the 4 leftover bits.
    bits = (bits << 6 | static_cast<std::uint32_t>(value)) & 0xFFFFFF;
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      bytes += static_cast<char>((bits >> bitCount) & 0xFF);
    }
  }
  return bytes;
}

}  // namespace velmar
