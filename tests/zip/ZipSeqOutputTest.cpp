// Tests of writing an archive to a forward-only stream: data descriptors, failed members, refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/FolderItem.h"
#include "support/FolderItemTestSupport.h"
#include "platform/MemoryBlock.h"
#include "platform/TextEncoding.h"
#include "streams/StringReader.h"
#include "support/ZipArchiveTestSupport.h"
#include "support/ZipPeerMembers.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"
#include "zip/write/ZipSeqOutputStream.h"

namespace velmar {
namespace {

namespace fx = velmar::testing;

// Message that every refused call on the forward-only stream must throw;
// `OnlyForwardWritingIsSupported` compares it exactly with `EXPECT_STREQ`.
constexpr char kUnsupported[] = "Internal error (calling unsupported method in ZipSeqOutputStream)";
// One fixed Unix time in seconds, passed as every member's date and as both MacBinary dates.
constexpr std::int64_t kDate = 1623752430;

// Builds exactly `size` bytes of repeating numbered lines, which deflate well; `resize` cuts the
// last line short. The same size always gives the same text, so tests can rebuild it and compare.
// For example, `compressible(0)` is empty.
std::string compressible(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "sequential line " + std::to_string(text.size() % 89) + "\n";
  text.resize(size);
  return text;
}

// Collects what the archive writes; refuses writes while failing is set.
class CollectingOutput : public ZipSeqOutputStream {
 public:
  // Everything the archive has written so far, in order; `closeIntoFile` saves it to disk.
  std::string bytes;
  // While set, each write is refused and nothing is appended.
  bool failing = false;
  // `closeIntoFile` expects exactly one close per archive.
  int closeCalls = 0;

 protected:
  // Returning false is how a refused write is reported; the archive then fails the member with a
  // write error.
  bool onWrite(std::string_view data) override {
    if (failing) return false;
    bytes.append(data);
    return true;
  }
  void onClose() override { ++closeCalls; }
};

// Each test starts with a new collecting stream and an archive opened on it for sequential writing
// with UTF-8 names.
class ZipSeqOutputTest : public test::ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    output = std::make_shared<CollectingOutput>();
    // If opening fails, the `ASSERT` stops the test before any test body runs.
    ASSERT_TRUE(archive.OpenForSequentialWriting(output, TextEncoding::UTF8())) << archive.ErrorMessage();
  }

  // The announced size is passed apart from the text, so a test can announce more bytes than the
  // reader holds. The result is the new member's index, or `kAddFailed`.
  std::int32_t addText(const std::string& name, const std::string& text, std::uint32_t announced) {
    StringReader source(text);
    return archive.AddItemByStreams(&source, announced, nullptr, 0, std::nullopt, name, nullptr, kDate);
  }
  std::int32_t addText(const std::string& name, const std::string& text) {
    return addText(name, text, static_cast<std::uint32_t>(text.size()));
  }

  // Closes the archive and stores what it wrote in a file for the peers.
  std::string closeIntoFile() {
    // Writes the central directory after all members.
    EXPECT_TRUE(archive.Close()) << archive.ErrorMessage();
    EXPECT_EQ(output->closeCalls, 1);
    const std::string file = path("seq.zip");
    // The temporary stream is flushed and closed at the end of this statement, before the file is
    // returned.
    std::ofstream(file, std::ios::binary) << output->bytes;
    return file;
  }

  std::shared_ptr<CollectingOutput> output;
  ZipArchive archive;
};

TEST_F(ZipSeqOutputTest, ArchiveWithDataDescriptorsReadsBackEverywhere) {
  const std::string deflated = compressible(20000);
  const std::string stored = "stored as it is, no compression";
  const std::string dataFork = compressible(500);
  EXPECT_EQ(addText("deflated.txt", deflated), 1);
  EXPECT_EQ(addText("empty.txt", ""), 2);
  // No source, size 0 and a trailing slash make a folder member.
  EXPECT_EQ(archive.AddItemByStreams(nullptr, 0, nullptr, 0, std::nullopt, "docs/", nullptr, kDate), 3);
  EXPECT_EQ(archive.AddItemToRoot(FolderItem(makeFile("stored.txt", stored)), ZipArchive::kMacModePlain, false), 4)
      << archive.ErrorMessage();
  // Header for a 500-byte data fork and no resource fork.
  const MemoryBlock header = archive.MakeMacBinaryHeader(500, 0, "Mac", "TEXT", "ttxt", kDate, kDate);
  StringReader data(dataFork);
  EXPECT_EQ(archive.AddItemByStreams(&data, 500, nullptr, 0, header, "mac.bin", nullptr, kDate), 5);
  const std::string file = closeIntoFile();

  struct Expected {
    std::string name;
    std::string bytes;
    int method;
  };
  // Method 8 is deflate and 0 is stored. The MacBinary member holds a 128-byte header, then the
  // 500-byte fork padded to 512, so 12 zero bytes follow it.
  const std::vector<Expected> expected = {
      {"deflated.txt", deflated, 8},
      {"empty.txt", "", 0},
      {"docs/", "", 0},
      {"stored.txt", stored, 0},
      {"mac.bin", header.Bytes() + dataFork + std::string(12, '\0'), 8},
  };
  fx::expectMembersBackToBack(output->bytes);
  fx::expectUnzipTestPasses(file);
  const auto peer = fx::pythonMembers(file);
  ASSERT_EQ(peer.size(), expected.size());
  ZipArchive reader;
  ASSERT_TRUE(fx::openBytes(reader, output->bytes));
  // Entries are numbered in the order they were added, and the loop below relies on this through
  // `i + 1`.
  ASSERT_EQ(reader.EntryCount(), 5);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    const fx::PeerMember& seen = peer.at(expected[i].name);
    EXPECT_EQ(seen.bytes, expected[i].bytes);
    EXPECT_EQ(seen.method, expected[i].method);
    // Bit 3 of the general-purpose flags marks a data descriptor, and every member carries it,
    // including the empty one and the folder.
    EXPECT_EQ(seen.flags & 8, 8);
    EXPECT_EQ(seen.exactDeflate, expected[i].method == 8 ? "yes" : "-");
    const std::shared_ptr<ZipEntry> entry = reader.Entry(static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(entry->Extract(false).value_or("<failed>"), expected[i].bytes) << entry->ErrorMessage();

    // The descriptor after the data repeats what the directory says.
    const std::uint32_t offset = entry->z_Header().UInt32Value(ZipFormat::kCentralLocalHeaderOffset);
    // A local header is 30 fixed bytes, followed by the name and the extra field, whose lengths
    // are 2-byte little-endian values at offsets 26 and 28. The data comes next, and then the
    // descriptor. For example, with offset 0, "deflated.txt" (12 bytes) and no extra field, the
    // data starts at 42. The descriptor begins with a 4-byte signature, so CRC, compressed size
    // and size sit at +4, +8 and +12.
    const std::size_t descriptor = offset + 30 + fx::leValue(output->bytes, offset + 26, 2) +
                                   fx::leValue(output->bytes, offset + 28, 2) + entry->CompressedSize();
    EXPECT_EQ(fx::leValue(output->bytes, descriptor + 4, 4), entry->CRC32());
    EXPECT_EQ(fx::leValue(output->bytes, descriptor + 8, 4), entry->CompressedSize());
    EXPECT_EQ(fx::leValue(output->bytes, descriptor + 12, 4), entry->Size());
  }
}

// A member that fails part-way has already gone out; the next one starts
// behind it, and the directory skips it.
TEST_F(ZipSeqOutputTest, MembersAfterAFailedOneStayReadable) {
  EXPECT_EQ(addText("first.txt", compressible(3000)), 1);
  // 5000 bytes are announced but the reader holds 9, so the add fails with a read error.
  EXPECT_EQ(addText("short.txt", "too short", 5000), ZipArchive::kAddFailed);
  EXPECT_EQ(archive.ErrorMessage(), "Read error, the archived item may be corrupted");

  // Refuses every write, so the next member fails with a write error and the stream keeps its
  // error flag.
  output->failing = true;
  EXPECT_EQ(addText("refused.txt", compressible(3000)), ZipArchive::kAddFailed);
  EXPECT_EQ(archive.ErrorMessage(), "Write error, the archived item may be corrupted");
  EXPECT_TRUE(output->SeqStreamHadError());
  output->failing = false;

  // This member gets index 2, so neither failed member used up an index.
  EXPECT_EQ(addText("last.txt", compressible(4000)), 2);
  const std::string file = closeIntoFile();
  // The stream's own length matches the bytes actually collected.
  EXPECT_EQ(output->SeqStreamLength(), output->bytes.size());
  fx::expectUnzipTestPasses(file);
  const auto peer = fx::pythonMembers(file);
  ASSERT_EQ(peer.size(), 2u);
  EXPECT_EQ(peer.at("first.txt").bytes, compressible(3000));
  EXPECT_EQ(peer.at("last.txt").bytes, compressible(4000));
}

TEST_F(ZipSeqOutputTest, RefusedDirectoryWriteIsReported) {
  EXPECT_EQ(addText("first.txt", "first"), 1);
  // Refusing writes during `Close` makes the directory write throw, and the archive reports it as
  // an internal error.
  output->failing = true;
  EXPECT_FALSE(archive.Close());
  EXPECT_EQ(archive.ErrorMessage(), "Internal error (Exception in z_writeDirectory)");
}

TEST_F(ZipSeqOutputTest, OnlyForwardWritingIsSupported) {
  output->Write("abcd");
  // Integers are written little-endian: 0x0605 becomes 05 06.
  output->WriteUInt16(0x0605);
  output->WriteUInt32(0x04030201);
  EXPECT_EQ(output->bytes, std::string("abcd\x05\x06\x01\x02\x03\x04", 10));
  EXPECT_EQ(output->SeqStreamLength(), 10u);
  // Setting the position to the current end is accepted.
  EXPECT_NO_THROW(output->SetPosition(10));

  const std::vector<std::pair<const char*, std::function<void()>>> refused = {
      {"Read", [&] { output->Read(1); }},
      {"ReadUInt32", [&] { output->ReadUInt32(); }},
      {"SetPosition back", [&] { output->SetPosition(4); }},
      {"SetPosition ahead", [&] { output->SetPosition(20); }},
      {"SetLength", [&] { output->SetLength(4); }},
  };
  for (const auto& [what, call] : refused) {
    SCOPED_TRACE(what);
    try {
      call();
      // Reached only when the call did not throw.
      ADD_FAILURE() << "no exception";
    } catch (const RuntimeError& error) {
      EXPECT_STREQ(error.what(), kUnsupported);
    }
  }
  // The refused calls left the length unchanged.
  EXPECT_EQ(output->SeqStreamLength(), 10u);
}

TEST_F(ZipSeqOutputTest, OpeningRefusals) {
  ZipArchive fresh;
  EXPECT_FALSE(fresh.OpenForSequentialWriting(nullptr, TextEncoding::UTF8()));
  EXPECT_EQ(fresh.ErrorMessage(), "No output stream specified");
  // The fixture's archive is already open, so a second open fails.
  EXPECT_FALSE(archive.OpenForSequentialWriting(std::make_shared<CollectingOutput>(), TextEncoding::UTF8()));
  EXPECT_EQ(archive.ErrorMessage(), "Unexpected error (exception)");
}

}  // namespace
}  // namespace velmar
