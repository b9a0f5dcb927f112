// Tests of the AppleDouble sidecar: round trip, layout, Python's reading, others' layouts, malformed files.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/FolderItem.h"
#include "support/FolderItemTestSupport.h"
#include "platform/MacMetadataStore.h"

namespace velmar {
namespace {

// Splits a value into four bytes, most significant first: 0x00051607 gives 00 05 16 07.
std::string bigEndian32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// Uses at() so that reading past the end throws std::out_of_range instead of reading stray memory.
std::uint32_t readBigEndian32(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
  return value;
}

// An AppleDouble file with the given entries (id, offset, length), bytes
// filled in up to size.
std::string appleDouble(std::initializer_list<std::array<std::uint32_t, 3>> entries,
                        std::size_t size, std::uint32_t magic = 0x00051607) {
  // The header is the magic, the version 0x00020000 and 16 zero filler bytes, followed by a 2-byte
  // entry count at offset 24; 12-byte entries start at 26.
  std::string bytes = bigEndian32(magic) + bigEndian32(0x00020000) + std::string(16, '\0');
  bytes += static_cast<char>(entries.size() >> 8);
  bytes += static_cast<char>(entries.size());
  for (const auto& entry : entries) {
    for (std::uint32_t field : entry) bytes += bigEndian32(field);
  }
  // Pads with zeros up to size, or cuts the bytes short when size is smaller, which the malformed
  // cases rely on.
  bytes.resize(size, '\0');
  return bytes;
}

MacMetadata sample() {
  MacMetadata metadata;
  metadata.type = "APPL";
  metadata.creator = "VLMR";
  metadata.finderFlags = 0x4100;
  metadata.extendedFinderFlags = 0x0080;
  // The fork holds a NUL and a 0xFF byte, so its length of 16 is given explicitly; otherwise the
  // string would stop at the NUL.
  metadata.resourceFork = std::string("fork\0with\xff bytes", 16);
  return metadata;
}

void expectSame(const MacMetadata& actual, const MacMetadata& expected) {
  EXPECT_EQ(actual.type, expected.type);
  EXPECT_EQ(actual.creator, expected.creator);
  EXPECT_EQ(actual.finderFlags, expected.finderFlags);
  EXPECT_EQ(actual.extendedFinderFlags, expected.extendedFinderFlags);
  EXPECT_EQ(actual.resourceFork, expected.resourceFork);
}

class MacMetadataStoreTest : public test::ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    // Each test starts with a file "item" in the scratch folder, whose contents read as "data".
    mItem = makeFile("item");
  }

  std::string mItem;
};

TEST_F(MacMetadataStoreTest, RoundTripThroughTheSidecar) {
  MacMetadataStore store(mItem);
  EXPECT_EQ(store.SidecarPath(), path("._item"));
  ASSERT_TRUE(store.Store(sample()));

  MacMetadata loaded;
  // Loading through a new store shows the metadata really came back from the sidecar on disk.
  ASSERT_TRUE(MacMetadataStore(mItem).Load(loaded));
  expectSame(loaded, sample());
  EXPECT_EQ(contents(mItem), "data") << "the data fork stays as it was";
}

TEST_F(MacMetadataStoreTest, SidecarIsAppleDoubleVersion2) {
  ASSERT_TRUE(MacMetadataStore(mItem).Store(sample()));
  std::string bytes = contents(path("._item"));
  const std::string fork = sample().resourceFork;

  // The header takes 26 bytes and two 12-byte entries reach 50. The 32 bytes of Finder info then
  // reach 82, and the fork follows.
  ASSERT_EQ(bytes.size(), 82 + fork.size());
  EXPECT_EQ(readBigEndian32(bytes, 0), 0x00051607u);
  EXPECT_EQ(readBigEndian32(bytes, 4), 0x00020000u);
  EXPECT_EQ(bytes.substr(8, 16), std::string(16, '\0'));
  EXPECT_EQ(bytes.substr(24, 2), std::string("\0\2", 2));
  // Finder info first, the resource fork last.
  EXPECT_EQ(readBigEndian32(bytes, 26), 9u);
  // The Finder info entry has id 9, offset 50 and length 32; the fork entry after it has id 2,
  // starts at 82 and runs for the fork's size.
  EXPECT_EQ(readBigEndian32(bytes, 30), 50u);
  EXPECT_EQ(readBigEndian32(bytes, 34), 32u);
  EXPECT_EQ(readBigEndian32(bytes, 38), 2u);
  EXPECT_EQ(readBigEndian32(bytes, 42), 82u);
  EXPECT_EQ(readBigEndian32(bytes, 46), fork.size());
  // Type, then creator, then the Finder flags 0x4100 in big-endian order, 41 00.
  EXPECT_EQ(bytes.substr(50, 10), std::string("APPLVLMR\x41\x00", 10));
  // The extended flags 0x0080 sit at 50 + 16 + 8 = 74.
  EXPECT_EQ(bytes.substr(74, 2), std::string("\x00\x80", 2)) << "FXInfo offset 8";
  EXPECT_EQ(bytes.substr(82), fork);
}

TEST_F(MacMetadataStoreTest, PythonReadsTheSidecar) {
  // An independent reader built on Python's struct module checks the layout; the test is skipped
  // where python3 is missing.
  if (std::system("python3 -c 'pass' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
  ASSERT_TRUE(MacMetadataStore(mItem).Store(sample()));
  const std::string script =
      "import struct,sys\n"
      "b=open(sys.argv[1],'rb').read()\n"
      "magic,version,count=struct.unpack('>II16xH',b[:26])\n"
      "assert magic==0x51607 and version==0x20000,(magic,version)\n"
      "e={}\n"
      "for i in range(count):\n"
      "  k,o,n=struct.unpack('>III',b[26+12*i:38+12*i]); e[k]=b[o:o+n]\n"
      "fi=e[9]\n"
      "print(fi[0:4].decode(),fi[4:8].decode(),struct.unpack('>H',fi[8:10])[0],"
      "struct.unpack('>H',fi[24:26])[0],e[2].hex())\n";
  std::ofstream(path("parse.py")) << script;
  std::string command = "python3 " + path("parse.py") + " " + path("._item");
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  // The script prints one line, so only the first line is read.
  std::string output = std::fgets(line, sizeof line, pipe) ? line : "";
  // A failed assert in the script gives a nonzero exit status, and any output is shown with the
  // failure.
  ASSERT_EQ(::pclose(pipe), 0) << output;
  // The flags print in decimal: 0x4100 is 16640 and 0x0080 is 128. The fork prints as hex.
  EXPECT_EQ(output, "APPL VLMR 16640 128 666f726b0077697468ff206279746573\n");
}

TEST_F(MacMetadataStoreTest, ASidecarExistsOnlyWhileItHoldsSomething) {
  MacMetadataStore store(mItem);
  MacMetadata loaded = sample();
  // loaded starts full, so a successful Load of a missing sidecar must also reset it to empty.
  ASSERT_TRUE(store.Load(loaded)) << "a missing sidecar is no error";
  EXPECT_TRUE(loaded.IsEmpty());

  ASSERT_TRUE(store.Store(MacMetadata{}));
  EXPECT_FALSE(exists(path("._item")));
  ASSERT_TRUE(store.Store(sample()));
  ASSERT_TRUE(exists(path("._item")));
  ASSERT_TRUE(store.Store(MacMetadata{}));
  EXPECT_FALSE(exists(path("._item"))) << "clearing the metadata removes the sidecar";
  // Count is 1 because only "item" itself remains in the folder.
  EXPECT_EQ(FolderItem(mRoot).Count(), 1u) << "no temporary file left behind";
}

TEST_F(MacMetadataStoreTest, ReadsSidecarsLaidOutByOthers) {
  // Fork first, a comment entry (id 4) we do not keep, and a Finder info
  // longer than 32 bytes as macOS writes it with extended attributes.
  std::string bytes = appleDouble({{2, 74, 3}, {4, 77, 5}, {9, 82, 40}}, 122);
  // Decode finds entries by id wherever they sit and ignores the id-4 entry. Only the start of the
  // 40-byte Finder info is read, giving flags 0x0100.
  bytes.replace(74, 3, "rsc");
  bytes.replace(82, 10, std::string("TEXTttxt\x01\x00", 10));
  MacMetadata metadata;
  ASSERT_TRUE(MacMetadataStore::Decode(bytes, metadata));
  EXPECT_EQ(metadata.type, "TEXT");
  EXPECT_EQ(metadata.creator, "ttxt");
  EXPECT_EQ(metadata.finderFlags, 0x0100);
  EXPECT_EQ(metadata.resourceFork, "rsc");
}

TEST_F(MacMetadataStoreTest, MalformedSidecarsAreRejected) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each case breaks the file differently. One entry needs 38 bytes, but only 30 remain. One entry
  // reaches past the 60 bytes. One has an offset plus length that wraps in 32 bits, since
  // 0xFFFFFFF0 + 0x20 gives 0x10. One has Finder info shorter than 32 bytes.
  const Case cases[] = {
      {"empty", ""},
      {"truncated header", appleDouble({}, 26).substr(0, 20)},
      {"wrong magic", appleDouble({}, 26, 0x00051600)},
      {"entry table past the end", appleDouble({{9, 50, 32}}, 82).substr(0, 30)},
      {"entry past the end", appleDouble({{2, 38, 100}}, 60)},
      {"offset past the end", appleDouble({{2, 0xFFFFFFF0, 0x20}}, 60)},
      {"short Finder info", appleDouble({{9, 38, 16}}, 54)},
  };
  for (const Case& c : cases) {
    std::FILE* out = std::fopen(path("._item").c_str(), "wb");
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), out);
    std::fclose(out);

    MacMetadataStore store(mItem);
    MacMetadata loaded = sample();
    // A malformed sidecar fails the Load with kMalformed, and loaded is still left empty.
    EXPECT_FALSE(store.Load(loaded)) << c.name;
    EXPECT_EQ(store.LastErrorCode(), MacMetadataStore::kMalformed) << c.name;
    EXPECT_TRUE(loaded.IsEmpty()) << c.name;

    // FolderItem reads zeros through a damaged sidecar, reports kMalformed and refuses writes that
    // would replace it.
    FolderItem item(mItem);
    EXPECT_EQ(item.MacType(), std::string(4, '\0')) << c.name;
    EXPECT_EQ(item.LastErrorCode(), MacMetadataStore::kMalformed) << c.name;
    EXPECT_FALSE(item.SetMacType("TEXT")) << c.name << ": a damaged sidecar is not overwritten";
  }
}

TEST(MacMetadataSidecarPathTest, SidecarSitsBesideTheItem) {
  // The sidecar is "._" joined to the last name, in the same folder; the root has no name, so it
  // has no sidecar and Store fails.
  EXPECT_EQ(MacMetadataStore("/a/b/name").SidecarPath(), "/a/b/._name");
  EXPECT_EQ(MacMetadataStore("/top").SidecarPath(), "/._top");
  EXPECT_EQ(MacMetadataStore("/").SidecarPath(), "");
  EXPECT_FALSE(MacMetadataStore("/").Store(sample()));
}

}  // namespace
}  // namespace velmar
