// Writes the fuzz targets' hand-made seeds into the folder given, a folder per
// target: small inputs in each form the readers know, so mutations start close to them.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Crc16.h"
#include "platform/MacMetadata.h"
#include "platform/MacMetadataStore.h"
#include "platform/MemoryBlock.h"
#include "support/ZipBombFixtures.h"
#include "support/ZipFixture.h"

namespace {

using velmar::MemoryBlock;
using velmar::testing::FixtureMember;
using velmar::testing::le16;
using velmar::testing::le32;
using velmar::testing::ZipFixture;

// Big-endian: the high byte first, as AppleDouble and MacBinary store their numbers; the cast to
// char keeps only the low eight bits of each shift.
std::string be16(std::uint16_t value) { return {static_cast<char>(value >> 8), static_cast<char>(value)}; }
// Writes the high 16 bits, then the low 16 bits, each through be16.
std::string be32(std::uint32_t value) { return be16(static_cast<std::uint16_t>(value >> 16)) + be16(value & 0xFFFF); }

// Repeats numbered lines and cuts the last one to fit. For text(20), the first line is 17 bytes,
// the second brings the total to 35, and resize leaves 20.
std::string text(std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) {
    bytes += "Velmar Install " + std::to_string(bytes.size()) + "\n";
  }
  bytes.resize(size);
  return bytes;
}

// An AppleDouble file with Finder info (type TEXT, creator ttxt) and a resource fork.
std::string appleDouble(const std::string& resourceFork) {
  // The header before the entry table is 26 bytes (two 32-bit words, 16 zero bytes, a 16-bit entry
  // count), and each of the two entry descriptors is 12 bytes, so the Finder info starts at 50 and
  // the fork at 82.
  const std::uint32_t finderOffset = 26 + 2 * 12;
  const std::uint32_t forkOffset = finderOffset + 32;
  std::string finderInfo = "TEXTttxt" + std::string(24, '\0');
  // The two descriptors each hold an id, an offset and a length. Id 9 points at the 32-byte Finder
  // info and id 2 at the resource fork, whose length may be zero.
  return be32(0x00051607) + be32(0x00020000) + std::string(16, '\0') + be16(2) + be32(9) +
         be32(finderOffset) + be32(32) + be32(2) + be32(forkOffset) +
         be32(static_cast<std::uint32_t>(resourceFork.size())) + finderInfo + resourceFork;
}

// A MacBinary II file: header, data fork padded to 128 bytes, resource fork.
std::string macBinary(const std::string& dataFork, const std::string& resourceFork) {
  // The header is written big-endian into a fixed 128-byte block. The name's length byte (8)
  // matches "Read Me!", and the fork lengths at 83 and 87 are taken from the arguments.
  MemoryBlock header(128);
  header.SetLittleEndian(false);
  header.SetUInt8Value(1, 8);
  header.SetStringValue(2, "Read Me!");
  header.SetStringValue(65, "TEXTttxt");
  header.SetUInt32Value(83, static_cast<std::uint32_t>(dataFork.size()));
  header.SetUInt32Value(87, static_cast<std::uint32_t>(resourceFork.size()));
  header.SetUInt32Value(91, 0xD0000000);
  header.SetUInt32Value(95, 0xD0000100);
  header.SetUInt8Value(122, 129);
  header.SetUInt8Value(123, 129);
  // The CRC covers the first 124 bytes and is stored right after them, so every other header field
  // must be set before this line.
  header.SetUInt16Value(124, static_cast<std::uint16_t>(velmar::Crc16_MemoryBlock(header, 0, 124, 0)));
  std::string padded = dataFork;
  // Rounds up to whole 128-byte blocks: 200 bytes become 256, and 129 also becomes 256.
  padded.resize((dataFork.size() + 127) / 128 * 128, '\0');
  return header.Bytes() + padded + resourceFork;
}

std::string zipItExtra() {
  const std::string name = "\x07Lies mich";
  const std::string data = "ZPIT" + name + "TEXTttxt";
  // The 16-bit length counts only the data after the id and length fields: 4 + 10 + 8 = 22 bytes
  // here.
  return le16(0x2605) + le16(static_cast<std::uint16_t>(data.size())) + data;
}

// The declared length 8 covers the two 32-bit times that follow.
std::string unixExtra() { return le16(0x5855) + le16(8) + le32(1500000000) + le32(1500000100); }

using Seeds = std::vector<std::pair<std::string, std::string>>;

Seeds archiveSeeds() {
  Seeds out;
  // One stored member, one deflated member inside a folder, and an explicit folder entry listed
  // after its own contents.
  out.emplace_back("stored-and-deflated.zip",
                   ZipFixture().add("a.txt", text(300), 0).add("dir/b.txt", text(2000)).add("dir/", "", 0).bytes());
  out.emplace_back("comments.zip", ZipFixture()
                                       .add(FixtureMember{.name = "c.txt", .data = text(50), .comment = "member"})
                                       .setComment("archive comment")
                                       .bytes());

  // Data descriptors for both a deflated and a stored member, since the reader finds the sizes
  // after the data in each case.
  FixtureMember described{.name = "descriptor.txt", .data = text(700), .dataDescriptor = true};
  FixtureMember storedDescribed{.name = "stored.txt", .data = text(90), .method = 0, .dataDescriptor = true};
  out.emplace_back("data-descriptors.zip", ZipFixture().add(described).add(storedDescribed).bytes());

  out.emplace_back("extra-fields.zip",
                   ZipFixture()
                       .add(FixtureMember{.name = "mac.txt", .data = text(40), .localExtra = zipItExtra(),
                                          .centralExtra = zipItExtra()})
                       .add(FixtureMember{.name = "unix.txt", .data = text(40), .localExtra = unixExtra(),
                                          .centralExtra = unixExtra()})
                       .bytes());

  out.emplace_back("apple-double.zip", ZipFixture()
                                           .add("Notes.txt", text(500))
                                           .add("__MACOSX/._Notes.txt", appleDouble(text(300)))
                                           .add("Pics/Icon", text(20), 0)
                                           .add("Pics/._Icon", appleDouble(""), 0)
                                           .bytes());
  out.emplace_back("macbinary.zip", ZipFixture().add("Read Me!.bin", macBinary(text(200), text(60))).bytes());

  out.emplace_back("modes-and-flags.zip",
                   ZipFixture()
                       .add(FixtureMember{.name = "link", .data = "a.txt", .method = 0, .externalAttributes = 0120777u << 16})
                       .add(FixtureMember{.name = "run.sh", .data = "#!/bin/sh\n", .externalAttributes = 0100755u << 16})
                       .add(FixtureMember{.name = "Gr\xc3\xbc\xc3\x9f" "e.txt", .data = text(10), .flags = 0x0800})
                       .add(FixtureMember{.name = "secret", .data = text(10), .flags = 1})
                       .add(FixtureMember{.name = "bzip2", .data = text(10), .method = 12})
                       .add(FixtureMember{.name = "empty", .data = "", .method = 0})
                       .add(FixtureMember{.name = "dos.txt", .data = text(10), .versionMadeBy = 0x0014,
                                          .dosTime = 0x6000, .dosDate = 0x4A21, .internalAttributes = 1,
                                          .externalAttributes = 0x22})
                       .bytes());

  // Sizes the damaged-archive scan has to work out, and a cut-off archive.
  FixtureMember unknownSize{.name = "unknown.txt", .data = text(400)};
  // The directory claims an unknown uncompressed size, which the scan must work out from the data.
  unknownSize.tweak = [](auto&, auto& central) { central.uncompressedSize = 0xFFFFFFFF; };
  out.emplace_back("unknown-size.zip", ZipFixture().add(unknownSize).bytes());
  const std::string whole = ZipFixture().add("x.txt", text(3000)).add("y.txt", text(100), 0).bytes();
  // Drops the last 30 bytes of a complete archive, so the reader meets an archive whose end is
  // missing.
  out.emplace_back("truncated.zip", whole.substr(0, whole.size() - 30));

  // Members sharing one local header: the package's own duplicates, and a bomb.
  out.emplace_back("duplicates.zip", velmar::testing::recordsSharingOneMember(true));
  out.emplace_back("quoting-members.zip", velmar::testing::quotingMembers());
  return out;
}


// The two 64-bit sizes (400 and 200) are each written as a low and a high 32-bit half, giving the
// declared length 16.
std::string zip64Extra() { return le16(0x0001) + le16(16) + le32(400) + le32(0) + le32(200) + le32(0); }
// Length 9 is one flag byte followed by two 32-bit times.
std::string extendedTimeExtra() { return le16(0x5455) + le16(9) + "\x03" + le32(1500000000) + le32(1500000100); }

// The first byte places the field: 0 both headers, 1 the directory, 2 the local header.
Seeds extraFieldSeeds() {
  // Each seed is one placement byte followed by the field, matching the extra-field target, which
  // reads the first byte modulo 3.
  return {{"zipit-both", '\0' + zipItExtra()},
          {"unix-central", '\1' + unixExtra()},
          {"zip64-local", '\2' + zip64Extra()},
          {"mixed-both", '\0' + extendedTimeExtra() + zipItExtra() + unixExtra()}};
}

Seeds appleDoubleSeeds() {
  velmar::MacMetadata metadata;
  metadata.type = "APPL";
  metadata.creator = "VLMR";
  metadata.finderFlags = 0x2000;
  metadata.resourceFork = text(100);
  return {{"with-fork", appleDouble(text(300))},
          {"finder-info-only", appleDouble("")},
          {"store-encoded", velmar::MacMetadataStore::Encode(metadata)}};
}

// MacBinary I has no CRC: a header that fails the CRC check of II and III.
std::string macBinaryOne() {
  std::string bytes = macBinary(text(100), "");
  bytes[124] = bytes[125] = '\0';
  return bytes;
}

Seeds macBinarySeeds() {
  return {{"macbinary-ii", macBinary(text(200), text(60))},
          {"macbinary-i", macBinaryOne()},
          {"data-only", macBinary(text(129), "")}};
}

Seeds settingsSeeds() {
  // Directive names in mixed case, blank and unmarked lines, and CRLF, lone CR and LF endings,
  // which the settings target then checks for lower-case names and texts without line breaks.
  return {{"written", "#Download /home/lehrer/Downloads\n#Velmar /Applications/Velmar\n#Quindel \n"},
          {"mixed-line-ends", "#DOWNLOAD C:\\Schule\r\n#Lomes /Programme/\r\n Lomes 2\r#Sarvik\n\nfrei\n"}};
}

// The key, a line break, then the index text.
Seeds updateIndexSeeds() {
  const std::string index =
      "<version47>05.11.2016</version47><name47>Installer.zip</name47>\n"
      "<Velmar>http://127.0.0.1/Velmar.zip</Velmar><sha256Velmar>0123abcd</sha256Velmar>\n"
      "<descriptionMac>Neue Fassung</descriptionMac><VersionMac>2.1</VersionMac>\n";
  // The first line is the key the target looks up; the third key does not occur in the index, so
  // the lookup finds nothing.
  return {{"url", "velmar\n" + index}, {"date", "version47\n" + index}, {"missing", "lomes\n" + index}};
}

// Stops at the first file that cannot be written and reports its path. create_directories throws
// if the folder cannot be made.
bool writeSeeds(const std::filesystem::path& folder, const Seeds& seeds) {
  std::filesystem::create_directories(folder);
  for (const auto& [name, bytes] : seeds) {
    std::ofstream file(folder / name, std::ios::binary);
    file << bytes;
    if (!file) {
      std::cerr << "cannot write " << (folder / name) << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: velmar_fuzz_seeds FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // Each target gets a subfolder named after it. Any write failure ends the run with status 1, and
  // a wrong argument count gives status 2.
  const std::pair<const char*, Seeds> targets[] = {
      {"archive", archiveSeeds()},       {"extra-field", extraFieldSeeds()}, {"apple-double", appleDoubleSeeds()},
      {"mac-binary", macBinarySeeds()},  {"settings", settingsSeeds()},      {"update-index", updateIndexSeeds()},
  };
  for (const auto& [target, seeds] : targets) {
    if (!writeSeeds(folder / target, seeds)) return 1;
  }
  return 0;
}
