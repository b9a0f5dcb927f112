#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmar {
class ZipArchiveData;
class ZipEntry;
}  // namespace velmar

namespace velmar::testing {

// The fields of a MacBinary II/III header that tests vary.
struct MacBinaryFields {
  std::string name = "Mac File";
  std::string type = "TEXT";
  std::string creator = "ttxt";
  std::uint8_t finderFlagsHigh = 0;
  std::uint8_t finderFlagsLow = 0;
  std::uint8_t protectedFlag = 0;
  std::uint32_t dataLength = 0;
  std::uint32_t rsrcLength = 0;
  std::uint32_t created = 0;   // seconds since 1904, local time
  std::uint32_t modified = 0;  // same
  bool macBinaryIII = false;   // the "mBIN" signature
  std::uint8_t script = 0;
  std::uint8_t extendedFlags = 0;
  std::uint8_t minimumVersion = 129;
};

// The 128 header bytes with the CRC-16 of MacBinary II at 124.
std::string macBinaryHeader(const MacBinaryFields& fields);
// Recomputes the CRC of header bytes changed after the fact.
std::string withMacBinaryCrc(std::string header);
// Header, data fork padded to 128 bytes, resource fork; the fork lengths of
// fields are taken from the forks.
std::string macBinaryFile(MacBinaryFields fields, const std::string& dataFork,
                          const std::string& rsrcFork);
// CRC-16/XMODEM, written here so the checksum the reader compares with does
// not come from the code under test.
std::uint16_t macBinaryCrc(std::string_view bytes);

// An AppleDouble file with a Finder info entry and a resource fork entry.
struct AppleDoubleFields {
  std::uint32_t magic = 0x00051607;
  std::string type = "TEXT";
  std::string creator = "ttxt";
  std::uint16_t finderFlags = 0;
  std::uint8_t script = 0;
  std::uint8_t extendedFlags = 0;
  std::string resourceFork;
  std::size_t finderInfoAt = 0;         // 0: right after the two descriptors
  std::uint32_t finderInfoLength = 32;  // as the descriptor gives it
  std::size_t resourceForkAt = 0;       // 0: right after the Finder info
  std::size_t minimumSize = 0;          // zero bytes are added up to this size
};

std::string appleDouble(const AppleDoubleFields& fields);

// A lone Info-ZIP Unix UX extra field.
std::string unixExtraField(std::uint32_t accessTime, std::uint32_t modificationTime);

// The entries of an archive made by ZipFixture, built straight from its
// central records (central extra fields locked, as the directory reader does).
std::vector<std::shared_ptr<ZipEntry>> centralEntries(const std::shared_ptr<ZipArchiveData>& d,
                                                      const std::string& archive,
                                                      std::size_t centralOffset);

}  // namespace velmar::testing
