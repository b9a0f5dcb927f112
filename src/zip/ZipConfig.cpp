// The header records' fields, read and written in either byte order.
#include "zip/ZipConfig.h"

#include <type_traits>
#include <utility>

#include "platform/Exceptions.h"

namespace velmar::ZipConfig {

namespace {

// For 2-byte fields the two halves trade places (0x1234 becomes 0x3412); otherwise the four bytes
// are reversed (0x11223344 becomes 0x44332211). Every field the headers visit is 2 or 4 bytes
// wide.
template <typename T>
T swapBytes(T value) {
  if constexpr (sizeof(T) == 2) {
    return static_cast<T>((value >> 8) | (value << 8));
  } else {
    return static_cast<T>(((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value >> 8) & 0xFF00) |
                          (value >> 24));
  }
}

// Serialises fields in declaration order, each in little-endian order; the
// big-endian forms are made by swapping the structure first.
class FieldWriter {
 public:
  // The least significant byte goes first, so 0x0201 is written as 0x01 then 0x02, whatever byte
  // order the host has.
  template <typename T>
  void put(T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      mBytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
  }
  // Moves the buffer out, so each writer is meant to be taken from once.
  std::string take() { return std::move(mBytes); }

 private:
  std::string mBytes;
};

class FieldReader {
 public:
  // The length is checked before any field is read, so get never runs past the bytes as long as
  // the visited fields add up to the record size (46 for LongFileHeader).
  FieldReader(std::string_view bytes, std::size_t expected) : mBytes(bytes) {
    if (bytes.size() != expected) {
      throw OutOfBoundsError("header record has the wrong length");
    }
  }
  template <typename T>
  void get(T& value) {
    T result = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      // The cast to unsigned char stops a byte of 0x80 or more from being sign-extended into the
      // higher bits before the shift.
      result |= static_cast<T>(static_cast<unsigned char>(mBytes[mPos + i])) << (8 * i);
    }
    mPos += sizeof(T);
    value = result;
  }

 private:
  std::string_view mBytes;
  std::size_t mPos = 0;
};

// Visits every field of a header in record order.
template <typename Header, typename Visitor>
void forEachField(Header& h, Visitor&& visit) {
  visit(h.signature);
  // Only the central record has versionMadeBy, between the signature and versionNeeded, and the
  // five trailing fields from commentLength on; the local header skips them.
  if constexpr (std::is_same_v<std::remove_const_t<Header>, LongFileHeader>) {
    visit(h.versionMadeBy);
  }
  visit(h.versionNeeded);
  visit(h.flags);
  visit(h.method);
  visit(h.time);
  visit(h.date);
  visit(h.crc32);
  visit(h.compressedSize);
  visit(h.uncompressedSize);
  visit(h.nameLength);
  visit(h.extraLength);
  if constexpr (std::is_same_v<std::remove_const_t<Header>, LongFileHeader>) {
    visit(h.commentLength);
    visit(h.diskNumberStart);
    visit(h.internalAttributes);
    visit(h.externalAttributes);
    visit(h.localHeaderOffset);
  }
}

template <typename Header>
std::string serialise(const Header& header, bool littleEndian) {
  // The copy keeps the const argument unchanged. Swapping it first makes the little-endian writer
  // emit big-endian bytes.
  Header ordered = header;
  if (!littleEndian) {
    ordered.EndianSwap();
  }
  FieldWriter writer;
  forEachField(ordered, [&](auto value) { writer.put(value); });
  return writer.take();
}

template <typename Header>
void deserialise(Header& header, bool littleEndian, std::string_view bytes) {
  // A record of the wrong length throws before any field is assigned, so the header keeps its old
  // values.
  FieldReader reader(bytes, Header::kSize);
  forEachField(header, [&](auto& field) { reader.get(field); });
  // The fields were assembled as little-endian; swapping afterwards gives their big-endian
  // reading.
  if (!littleEndian) {
    header.EndianSwap();
  }
}

}  // namespace

std::string LongFileHeader::StringValue(bool littleEndian) const { return serialise(*this, littleEndian); }

void LongFileHeader::SetStringValue(bool littleEndian, std::string_view bytes) {
  deserialise(*this, littleEndian, bytes);
}

LongFileHeader& LongFileHeader::EndianSwap() {
  // The signature is swapped too, so it compares equal to the constants only in the matching byte
  // order.
  forEachField(*this, [](auto& field) { field = swapBytes(field); });
  return *this;
}

std::string ShortFileHeader::StringValue(bool littleEndian) const { return serialise(*this, littleEndian); }

void ShortFileHeader::SetStringValue(bool littleEndian, std::string_view bytes) {
  deserialise(*this, littleEndian, bytes);
}

ShortFileHeader& ShortFileHeader::EndianSwap() {
  forEachField(*this, [](auto& field) { field = swapBytes(field); });
  return *this;
}

}  // namespace velmar::ZipConfig
