// Tests of adding members from streams: every kind read back by peers, chunks, DOS times, refusals, fake duplicates.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "support/FolderItemTestSupport.h"
#include "platform/MemoryBlock.h"
#include "streams/FileReader.h"
#include "streams/StringReader.h"
#include "streams/StringWriter.h"
#include "support/NoiseBytes.h"
#include "support/ZipArchiveTestSupport.h"
#include "support/ZipPeerMembers.h"
#include "zip/DosTime.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"
#include "zip/ZipExtraField.h"
#include "zip/ZipProgressNotifier.h"

namespace velmar {
namespace {

namespace fx = velmar::testing;

// Converts a local calendar time to epoch seconds through std::mktime, so the result depends on
// the machine's time zone. Setting tm_isdst to -1 lets the library decide whether daylight saving
// applies, which keeps the DOS fields checked below equal to the wall-clock time given.
std::int64_t localSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

// One fixed timestamp is used for every added member and is computed when the test binary starts.
// Member 1 is read back and compared with it.
const std::int64_t kDate = localSeconds(2021, 6, 15, 10, 20, 30);

// Builds exactly size bytes of repetitive text that deflate shrinks well. The number in each line
// cycles from 0 to 96, taken from the length so far, and the last line is cut so the result hits
// the size exactly.
std::string compressible(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "line " + std::to_string(text.size() % 97) + " of a compressible text\n";
  text.resize(size);
  return text;
}


// Reads a whole file in binary mode so archives can be compared byte for byte. A missing file
// yields an empty string.
std::string readFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Records every progress report; aborts once done passes abortAfter.
class RecordingMonitor : public ZipProgressNotifier {
 public:
  // Each call appends one total and one done value, so both vectors keep the same length and call
  // order. With abortAfter set to 0, the first report whose done is above zero sets abort.
  void EntryProgress(const ZipEntry*, std::uint64_t total, std::uint64_t done,
                     bool& abort) override {
    totals.push_back(total);
    reports.push_back(done);
    if (abortAfter && done > *abortAfter) abort = true;
  }

  std::vector<std::uint64_t> totals;
  std::vector<std::uint64_t> reports;
  std::optional<std::uint64_t> abortAfter;
};

// Remembers the largest read asked of it.
class CountingReader : public StringReader {
 public:
  using StringReader::StringReader;

  // Records the largest count ever requested before delegating, which lets a test observe the
  // chunk size the archive copies with.
  std::string Read(std::int32_t count) override {
    largest = std::max(largest, count);
    return StringReader::Read(count);
  }

  std::int32_t largest = 0;
};

class ZipAddStreamsTest : public test::ScratchFolderTest {
 protected:
  std::string archivePath() const { return path("out.zip"); }

  // Passing true opens for writing. The first test shows this creates a missing file, and
  // MembersJoinAnArchiveMadeByInfoZip shows it keeps the members of an existing one.
  bool openNew(ZipArchive& archive) const { return archive.Open(FolderItem(archivePath()), true); }

  // Adds one data-only member with no resource fork, no MacBinary header, no extra field, and
  // kDate as its time. It returns AddItemByStreams' result, which is the one-based index of the
  // new member on success.
  static std::int32_t addText(ZipArchive& archive, const std::string& name, const std::string& text) {
    StringReader source(text);
    return archive.AddItemByStreams(&source, static_cast<std::uint32_t>(text.size()), nullptr, 0, std::nullopt,
                                    name, nullptr, kDate);
  }
};

TEST_F(ZipAddStreamsTest, MembersOfEveryKindReadBackThroughTheReaderAndThePeers) {
  // Compressible text is expected to come back deflated (method 8), while noise is expected to
  // come back stored (method 0), as the table below checks.
  const std::string deflated = compressible(5000);
  const std::string stored = fx::noiseBytes(700);
  const std::string dataFork = fx::noiseBytes(1000);
  const std::string rsrcFork = compressible(300);
  const std::string tool = "#!/bin/sh\necho tool\n";
  {
    ZipArchive archive;
    ASSERT_TRUE(openNew(archive));
    EXPECT_EQ(addText(archive, "deflated.txt", deflated), 1);
    EXPECT_EQ(addText(archive, "empty.txt", ""), 2);
    // A null source with zero length and a name ending in a slash makes a folder member. It is
    // read back below with the DOS directory attribute 0x10.
    EXPECT_EQ(archive.AddItemByStreams(nullptr, 0, nullptr, 0, std::nullopt, "docs/", nullptr, kDate), 3);
    EXPECT_EQ(archive.AddItemToRoot(FolderItem(makeFile("stored.bin", stored)), ZipArchive::kMacModePlain, false), 4)
        << archive.ErrorMessage();
    // Both fork lengths go into the header and must agree with the lengths passed to
    // AddItemByStreams; the refusal table shows a mismatch is rejected.
    const MemoryBlock header = archive.MakeMacBinaryHeader(1000, 300, "Mac File", "TEXT", "ttxt", kDate, kDate);
    StringReader data(dataFork);
    StringReader rsrc(rsrcFork);
    EXPECT_EQ(archive.AddItemByStreams(&data, 1000, &rsrc, 300, header, "mac.bin", nullptr, kDate), 5);
    StringReader toolSource(tool);
    EXPECT_EQ(archive.AddItemByStreams(&toolSource, static_cast<std::uint32_t>(tool.size()), nullptr, 0,
                                       std::nullopt, "tool", archive.MakeZipExtraField("APPL", "abcd", "Tool"),
                                       kDate),
              6);
    EXPECT_TRUE(archive.Close()) << archive.ErrorMessage();
  }
  // These are the expected bytes of mac.bin. After the header, each fork is zero-padded to a
  // multiple of 128, so 1000 data bytes get 24 pad bytes (reaching 1024) and 300 resource bytes
  // get 84 (reaching 384).
  const std::string macBinary = [&] {
    ZipArchive scratch;
    const MemoryBlock header = scratch.MakeMacBinaryHeader(1000, 300, "Mac File", "TEXT", "ttxt", kDate, kDate);
    return header.Bytes() + dataFork + std::string(24, '\0') + rsrcFork + std::string(84, '\0');
  }();

  ZipArchive reader;
  ASSERT_TRUE(reader.Open(FolderItem(archivePath()), false));
  ASSERT_EQ(reader.EntryCount(), 6);
  struct Expected {
    std::string name;
    std::string bytes;
    std::int32_t method;
  };
  // Indices follow the order of adding, so entries are checked by position as well as by name. The
  // empty file and the folder are expected to be stored.
  const std::vector<Expected> expected = {
      {"deflated.txt", deflated, 8}, {"empty.txt", "", 0}, {"docs/", "", 0},
      {"stored.bin", stored, 0},     {"mac.bin", macBinary, 8}, {"tool", tool, 8},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    const std::shared_ptr<ZipEntry> entry = reader.Entry(static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(entry->RawPath(), expected[i].name);
    EXPECT_EQ(entry->CompressionMethod(), expected[i].method);
    EXPECT_EQ(entry->Size(), expected[i].bytes.size());
    EXPECT_EQ(entry->Extract(false).value_or("<failed>"), expected[i].bytes) << entry->ErrorMessage();
  }
  // An empty member has a CRC-32 of zero and no compressed bytes.
  const std::shared_ptr<ZipEntry> empty = reader.Entry(2);
  EXPECT_EQ(empty->CRC32(), 0u);
  EXPECT_EQ(empty->CompressedSize(), 0u);
  EXPECT_EQ(reader.Entry(3)->ExternalFileAttributes(), 0x10);
  EXPECT_TRUE(reader.Entry(3)->IsDirectory());
  EXPECT_EQ(reader.Entry(1)->Time(), kDate);
  std::string type, creator, name;
  ASSERT_TRUE(reader.Entry(6)->ExtraFieldInCentralDir()->GetTypeCreatorName(type, creator, name));
  EXPECT_EQ(type + creator + name, "APPLabcdTool");
  // The extra field given for member 6 is written into both the local and the central header with
  // identical bytes.
  const std::shared_ptr<ZipExtraField> local = reader.Entry(6)->ExtraField();
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->AsData(), reader.Entry(6)->ExtraFieldInCentralDir()->AsData());

  // Independent readers check the archive too: unzip's test mode must pass, and Python's zipfile
  // must see the same names, bytes, sizes and methods.
  fx::expectUnzipTestPasses(archivePath());
  const auto peer = fx::pythonMembers(archivePath());
  ASSERT_EQ(peer.size(), expected.size());
  for (const Expected& member : expected) {
    SCOPED_TRACE(member.name);
    ASSERT_EQ(peer.count(member.name), 1u);
    const fx::PeerMember& seen = peer.at(member.name);
    EXPECT_EQ(seen.bytes, member.bytes);
    EXPECT_EQ(seen.size, member.bytes.size());
    EXPECT_EQ(seen.method, member.method);
    EXPECT_EQ(seen.exactDeflate, member.method == 8 ? "yes" : "-");
  }
  fx::expectMembersBackToBack(readFile(archivePath()));
}

TEST_F(ZipAddStreamsTest, MembersJoinAnArchiveMadeByInfoZip) {
  makeFile("old.txt", compressible(2000));
  // Runs zip inside the scratch folder so the archive holds the bare name old.txt and lands at
  // archivePath().
  ASSERT_EQ(fx::runTool("cd '" + path("") + "' && zip -q out.zip old.txt").status, 0);
  {
    ZipArchive archive;
    ASSERT_TRUE(openNew(archive));
    // Index 2 shows the writer keeps the member zip wrote and appends after it.
    EXPECT_EQ(addText(archive, "new.txt", compressible(3000)), 2);
    EXPECT_TRUE(archive.Close());
  }
  fx::expectUnzipTestPasses(archivePath());
  const auto peer = fx::pythonMembers(archivePath());
  ASSERT_EQ(peer.size(), 2u);
  EXPECT_EQ(peer.at("old.txt").bytes, compressible(2000));
  EXPECT_EQ(peer.at("new.txt").bytes, compressible(3000));
}

TEST_F(ZipAddStreamsTest, DataIsCopiedInChunksWithProgress) {
  // Noise does not compress, so the read sizes seen below come from the copy loop alone.
  const std::string bytes = fx::noiseBytes(40000);
  auto monitor = std::make_shared<RecordingMonitor>();
  ZipArchive archive;
  ASSERT_TRUE(openNew(archive));
  archive.SetProgressMonitor(monitor);

  CountingReader plain(bytes);
  // Data is read in chunks of at most 16384 bytes. For 40000 bytes, progress is reported at 0,
  // after each full chunk (16384 and 32768), and at 40000, each time with total 40000.
  ASSERT_EQ(archive.AddItemByStreams(&plain, 40000, nullptr, 0, std::nullopt, "plain", nullptr, kDate), 1);
  EXPECT_EQ(plain.largest, 16384);
  EXPECT_EQ(monitor->reports, (std::vector<std::uint64_t>{0, 16384, 32768, 40000}));
  EXPECT_EQ(monitor->totals, std::vector<std::uint64_t>(4, 40000));

  // With a MacBinary header a chunk leaves room for it.
  monitor->reports.clear();
  CountingReader data(bytes);
  // Header for a 40000-byte data fork with no resource fork and no dates.
  const MemoryBlock header = archive.MakeMacBinaryHeader(40000, 0, "mac", "BINA", "????", std::nullopt, std::nullopt);
  ASSERT_EQ(archive.AddItemByStreams(&data, 40000, nullptr, 0, header, "mac", nullptr, kDate), 2);
  // The first chunk also carries the 128-byte header, so data reads shrink to 16384 - 128 = 16256
  // bytes.
  EXPECT_EQ(data.largest, 16256);
  EXPECT_EQ(monitor->reports.front(), 0u);
  // Progress ends at the size of the whole MacBinary stream: 128 header bytes plus the data fork
  // padded to a multiple of 128, where 40000 becomes 40064 (313 blocks).
  EXPECT_EQ(monitor->reports.back(), 128u + 40064u);
  EXPECT_TRUE(archive.Close());
  fx::expectUnzipTestPasses(archivePath());
}

TEST_F(ZipAddStreamsTest, DosDateAndTimeAreLocalAndClampedToTheFieldRange) {
  struct Case {
    std::int64_t seconds;
    std::uint16_t date;
    std::uint16_t time;
  };
  // The date packs (year - 1980) << 9 | month << 5 | day, and the time packs hour << 11 | minute
  // << 5 | second / 2. For example, 2001-02-03 04:05:06 gives year 21 and seconds field 3, and 59
  // seconds gives 29. Years before 1980 clamp only the year field to 0 (1975 keeps July 9), and
  // 2150 clamps it to 127 while keeping March 4.
  const std::vector<Case> cases = {
      {localSeconds(2001, 2, 3, 4, 5, 6), (21 << 9) | (2 << 5) | 3, (4 << 11) | (5 << 5) | 3},
      {localSeconds(1980, 1, 1, 0, 0, 0), (1 << 5) | 1, 0},
      {localSeconds(2021, 12, 31, 23, 59, 59), (41 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
      {localSeconds(1975, 7, 9, 8, 0, 0), (7 << 5) | 9, 8 << 11},
      {localSeconds(2150, 3, 4, 0, 0, 0), (127 << 9) | (3 << 5) | 4, 0},
  };
  for (const Case& c : cases) {
    const DosDateTime dos = dosDateTime(c.seconds);
    EXPECT_EQ(dos.date, c.date) << c.seconds;
    EXPECT_EQ(dos.time, c.time) << c.seconds;
  }
}

// Each row adds to an archive that holds one member; a refused add must
// leave it byte for byte as it was.
TEST_F(ZipAddStreamsTest, RefusedAddsLeaveTheArchiveAsItWas) {
  // result is the value add must return and message is the ErrorMessage it must leave; readOnly
  // opens the file without write access.
  struct Case {
    const char* what;
    bool readOnly;
    std::function<std::int32_t(ZipArchive&)> add;
    std::int32_t result;
    std::string message;
  };
  const std::string missing = path("missing");
  // Builds a MacBinary header in a throwaway archive, so a case can claim fork lengths that differ
  // from the ones it passes.
  const auto header = [](std::uint32_t dataLength, std::uint32_t rsrcLength) {
    ZipArchive scratch;
    return scratch.MakeMacBinaryHeader(dataLength, rsrcLength, "name", "TEXT", "ttxt", std::nullopt, std::nullopt);
  };
  // Read-only and aborted adds return 0, while the other refusals return a named code. In the last
  // row the header agrees with the 0xFFFFFFFF length, so the refusal comes from the size limit.
  const std::vector<Case> cases = {
      {"read-only archive", true, [](ZipArchive& a) { return addText(a, "x", "x"); }, 0,
       "Archive was opened read-only"},
      {"empty name", false, [](ZipArchive& a) { return addText(a, "", "x"); }, ZipArchive::kEmptyName, "Name must not be empty"},
      {"data source cannot be opened", false,
       [&](ZipArchive& a) {
         FileReader source{FolderItem(missing)};
         return a.AddItemByStreams(&source, 10, nullptr, 0, std::nullopt, "x", nullptr, kDate);
       },
       ZipArchive::kSourceNotOpened, "Opening the source data stream failed"},
      {"resource source cannot be opened", false,
       [&](ZipArchive& a) {
         StringReader data("data");
         FileReader rsrc{FolderItem(missing)};
         return a.AddItemByStreams(&data, 4, &rsrc, 10, header(4, 10), "x", nullptr, kDate);
       },
       ZipArchive::kSourceNotOpened, "Opening the source rsrc stream failed"},
      {"source delivers fewer bytes than announced", false,
       [](ZipArchive& a) {
         StringReader source("short");
         return a.AddItemByStreams(&source, 100, nullptr, 0, std::nullopt, "x", nullptr, kDate);
       },
       ZipArchive::kAddFailed, "Read error, the archived item may be corrupted"},
      {"abort through the monitor while copying", false,
       [](ZipArchive& a) {
         auto monitor = std::make_shared<RecordingMonitor>();
         // With abortAfter 0, the monitor aborts on the first report past zero, which comes after
         // the first chunk of the 100000 bytes.
         monitor->abortAfter = 0;
         a.SetProgressMonitor(monitor);
         return addText(a, "x", fx::noiseBytes(100000));
       },
       0, "Aborted"},
      {"MacBinary header disagrees with the forks", false,
       [&](ZipArchive& a) {
         StringReader data("data");
         return a.AddItemByStreams(&data, 4, nullptr, 0, header(5, 0), "x", nullptr, kDate);
       },
       ZipArchive::kAddFailed, "An unexpected error occured while storing an item"},
      {"resource fork without MacBinary header", false,
       [](ZipArchive& a) {
         StringReader data("data");
         StringReader rsrc("rsrc");
         // A resource fork passed without a MacBinary header returns kAddException rather than
         // kAddFailed.
         return a.AddItemByStreams(&data, 4, &rsrc, 4, std::nullopt, "x", nullptr, kDate);
       },
       ZipArchive::kAddException, "An unexpected error occured while storing an item"},
      {"member of 4 GiB or more", false,
       [&](ZipArchive& a) {
         StringReader data("data");
         return a.AddItemByStreams(&data, 0xFFFFFFFF, nullptr, 0, header(0xFFFFFFFF, 0), "x", nullptr, kDate);
       },
       ZipArchive::kAddFailed, "File too large for a ZIP archive without ZIP64"},
  };
  {
    ZipArchive archive;
    ASSERT_TRUE(openNew(archive));
    ASSERT_EQ(addText(archive, "first.txt", compressible(3000)), 1);
    ASSERT_TRUE(archive.Close());
  }
  // This is the byte image of the one-member archive that every refused add is compared against
  // after Close.
  const std::string original = readFile(archivePath());
  fx::expectUnzipTestPasses(archivePath());
  EXPECT_EQ(fx::pythonMembers(archivePath()).at("first.txt").bytes, compressible(3000));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZipArchive archive;
    // Every case reopens the same file, so a change left behind by one case would also break the
    // cases after it.
    ASSERT_TRUE(archive.Open(FolderItem(archivePath()), !c.readOnly));
    EXPECT_EQ(c.add(archive), c.result);
    EXPECT_EQ(archive.ErrorMessage(), c.message);
    // After a refusal the archive still counts one member, Close must succeed, and the file must
    // be unchanged byte for byte.
    EXPECT_EQ(archive.EntryCount(), 1);
    EXPECT_TRUE(archive.Close());
    EXPECT_EQ(readFile(archivePath()), original);
  }
}

TEST_F(ZipAddStreamsTest, FakeDuplicateNamesTheSameData) {
  const std::string text = compressible(4000);
  // This time differs from kDate, so the copy's own time can be told apart from the original's.
  const std::int64_t later = localSeconds(2022, 1, 2, 3, 4, 6);
  {
    ZipArchive archive;
    ASSERT_TRUE(openNew(archive));
    ASSERT_EQ(addText(archive, "orig.txt", text), 1);
    // The duplicate gets its own central record carrying the new name and time, but no new data.
    EXPECT_EQ(archive.AddFakeDuplicate(archive.Entry(1), "copy.txt", later, nullptr), 2);
    EXPECT_TRUE(archive.Close());
  }
  ZipArchive reader;
  ASSERT_TRUE(reader.Open(FolderItem(archivePath()), false));
  ASSERT_EQ(reader.EntryCount(), 2);
  const std::shared_ptr<ZipEntry> copy = reader.Entry(2);
  EXPECT_EQ(copy->RawPath(), "copy.txt");
  EXPECT_EQ(copy->Time(), later);
  // Both central records point at the same local header offset, so the data exists once and
  // extracts under either name.
  EXPECT_EQ(copy->z_Header().UInt32Value(ZipFormat::kCentralLocalHeaderOffset),
            reader.Entry(1)->z_Header().UInt32Value(ZipFormat::kCentralLocalHeaderOffset));
  EXPECT_EQ(copy->Extract(false).value_or("<failed>"), text) << copy->ErrorMessage();
  EXPECT_EQ(reader.Entry(1)->Extract(false).value_or("<failed>"), text);

  // unzip extracts the data under either name, warning (status 1) that the
  // local header names the original. Whole-archive checks refuse such an
  // archive by design: unzip -t sees overlapping members and Python's
  // zipfile the name mismatch.
  const fx::ToolResult original = fx::unzipMember(archivePath(), "orig.txt");
  EXPECT_EQ(original.status, 0);
  EXPECT_EQ(original.output, text);
  const fx::ToolResult duplicate = fx::unzipMember(archivePath(), "copy.txt");
  EXPECT_EQ(duplicate.status, 1);
  EXPECT_EQ(duplicate.output, text);
}

TEST_F(ZipAddStreamsTest, FakeDuplicateRefusals) {
  ZipArchive archive;
  ASSERT_TRUE(openNew(archive));
  // Member 1 exists, so the refusals below come from the arguments themselves.
  ASSERT_EQ(addText(archive, "orig.txt", "data"), 1);
  // A null entry returns 0 with its own message, while a missing time returns kAddException. In
  // both cases the entry count stays at 1.
  EXPECT_EQ(archive.AddFakeDuplicate(nullptr, "copy.txt", kDate, nullptr), 0);
  EXPECT_EQ(archive.ErrorMessage(), "no entry reference given");
  EXPECT_EQ(archive.AddFakeDuplicate(archive.Entry(1), "copy.txt", std::nullopt, nullptr), ZipArchive::kAddException);
  EXPECT_EQ(archive.ErrorMessage(), "An unexpected error occured while adding a duplicate item");
  EXPECT_EQ(archive.EntryCount(), 1);
  ASSERT_TRUE(archive.Close());

  ZipArchive readOnly;
  ASSERT_TRUE(readOnly.Open(FolderItem(archivePath()), false));
  // An archive opened with false refuses with 0 and the read-only message, just as addText is
  // refused in the refusal table.
  EXPECT_EQ(readOnly.AddFakeDuplicate(readOnly.Entry(1), "copy.txt", kDate, nullptr), 0);
  EXPECT_EQ(readOnly.ErrorMessage(), "Archive was opened read-only");
}

}  // namespace
}  // namespace velmar
