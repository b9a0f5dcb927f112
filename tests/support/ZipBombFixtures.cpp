// Hand-made archives whose members overlap, as zip bombs and the package's own shared data do.
#include "support/ZipBombFixtures.h"

#include <cstdint>
#include <vector>

#include "support/ZipFixture.h"

namespace velmar::testing {

namespace {

using Tweak = decltype(FixtureMember::tweak);

// Stored data of length bytes as far as both headers say.
Tweak storedLength(std::uint32_t length) {
  // Sets both sizes in both headers, so local and central records agree on the stored length. The
  // CRC is still the one computed from the real data.
  return [length](ZipConfig::ShortFileHeader& local, ZipConfig::LongFileHeader& central) {
    local.compressedSize = local.uncompressedSize = length;
    central.compressedSize = central.uncompressedSize = length;
  };
}

}  // namespace

std::string quotingMembers() {
  const std::vector<std::string> names{"1", "2", "3", "4"};
  const std::string kernel(100, 'k');
  ZipFixture plain;
  for (const std::string& name : names) plain.add(name, kernel, 0);
  // plain is built only for its layout: bytes() must run first to fill localHeaderOffsets and
  // centralDirectoryOffset. The quoting members have the same names and stored data, so they land
  // at the same offsets.
  plain.bytes();
  ZipFixture quoting;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Member i's data starts after its local header and name, because these members have no extra
    // field.
    const std::size_t dataStart = plain.localHeaderOffsets()[i] + ZipConfig::ShortFileHeader::kSize + names[i].size();
    FixtureMember m = member(names[i], kernel, 0);
    // The length then runs from that point to the directory, so each member's data covers every
    // later member's header and data.
    m.tweak = storedLength(static_cast<std::uint32_t>(plain.centralDirectoryOffset() - dataStart));
    quoting.add(m);
  }
  return quoting.bytes();
}

std::string recordsSharingOneMember(bool flagCopies) {
  ZipFixture fixture;
  fixture.add("orig.txt", "shared data", 0);
  for (const char* name : {"copy-one.txt", "c2"}) {
    FixtureMember copy = member(name, "shared data", 0);
    copy.tweak = [flagCopies](ZipConfig::ShortFileHeader&, ZipConfig::LongFileHeader& central) {
      // Each copy's central record points at orig.txt's header at offset 0. The copies' own local
      // headers and data are still written, but no record points at them.
      central.localHeaderOffset = 0;
      if (flagCopies) central.flags |= ZipFormat::kDataDescriptorFlag;
    };
    fixture.add(copy);
  }
  return fixture.bytes();
}

std::string storedOverTheDirectory() {
  FixtureMember last = member("last.bin", "data", 0);
  // The declared length is 60 bytes longer than the 4 real bytes, so it runs past the member into
  // the central directory right after it.
  last.tweak = storedLength(4 + 60);
  return ZipFixture().add("first.txt", "first", 0).add(last).bytes();
}

}  // namespace velmar::testing
