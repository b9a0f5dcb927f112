// Tests of extracting a member: failures and their messages, chunks, sizes learnt or lying, progress, files and links.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "support/FolderItemTestSupport.h"
#include "platform/MacMetadata.h"
#include "platform/MacMetadataStore.h"
#include "streams/FileWriter.h"
#include "zip/ZipEntry.h"
#include "zip/ZipExtractTestSupport.h"

namespace velmar {
namespace {

namespace fx = velmar::testing;
using fx::FixtureMember;
using fx::LoadedArchive;
using fx::member;
using fx::RecordingOutput;

FixtureMember tweaked(FixtureMember m,
                      std::function<void(ZipConfig::ShortFileHeader&, ZipConfig::LongFileHeader&)> tweak) {
  m.tweak = std::move(tweak);
  return m;
}

// Where the data of the first member starts.
std::size_t firstDataOffset(const std::string& name) { return ZipConfig::ShortFileHeader::kSize + name.size(); }

const std::string kText = fx::patternBytes(3000);

TEST(ZipExtractTest, EngineFailuresCarryTheirMessages) {
  struct Case {
    const char* name;
    std::function<LoadedArchive()> make;
    const char* message;
    std::size_t entry = 0;
  };
  const std::vector<Case> cases = {
      {"archive closed",
       [] {
         LoadedArchive archive = fx::loadMember(member("a", kText));
         archive.d->zipStream.reset();
         return archive;
       },
       "Archive is closed"},
      {"no local header signature",
       [] { return fx::loadArchive(fx::ZipFixture().add(member("a", kText)), [](std::string& b) { b[0] = 'X'; }); },
       "Invalid Local File Header signature (archive appears to be severely corrupted)"},
      {"AppleDouble companion under 26 bytes behind a data descriptor",
       [] {
         FixtureMember companion = member("._a", "0123456789");
         companion.dataDescriptor = true;
         LoadedArchive archive = fx::loadArchive(fx::ZipFixture().add(member("a", kText)).add(companion));
         archive.entry(0).z_setAppleDoubleEntry(archive.entries[1]);
         return archive;
       },
       "The AppleDouble header is too short (<26 bytes)", 1},
      {"central method differs",
       [] { return fx::loadMember(tweaked(member("a", kText), [](auto&, auto& c) { c.method = 0; })); },
       "File Headers mismatch"},
      {"central CRC differs",
       [] { return fx::loadMember(tweaked(member("a", kText), [](auto&, auto& c) { c.crc32 ^= 1; })); },
       "File Headers mismatch"},
      {"local sizes differ",
       [] { return fx::loadMember(tweaked(member("a", kText), [](auto& l, auto&) { l.uncompressedSize += 1; })); },
       "File Headers mismatch"},
      {"flags differ beyond the descriptor bit",
       [] { return fx::loadMember(tweaked(member("a", kText), [](auto&, auto& c) { c.flags = 0x0808; })); },
       "File Headers mismatch"},
      {"encrypted",
       [] {
         FixtureMember m = member("a", kText);
         m.flags = 1;
         return fx::loadMember(m);
       },
       "Unsupported format (encrypted)"},
      {"method 12", [] { return fx::loadMember(member("a", kText, 12)); }, "Unsupported compression method (12)"},
      {"archive ends inside a stored member",
       [] {
         return fx::loadArchive(fx::ZipFixture().add(member("a", kText, 0)),
                                [](std::string& b) { b.resize(firstDataOffset("a") + 100); });
       },
       "Incomplete"},
      {"stored bytes changed, length kept",
       [] {
         return fx::loadArchive(fx::ZipFixture().add(member("a", kText, 0)),
                                [](std::string& b) { b[firstDataOffset("a") + 10] ^= 0x20; });
       },
       "Damaged"},
      {"deflate data changed",
       [] {
         return fx::loadArchive(fx::ZipFixture().add(member("a", kText)),
                                [](std::string& b) { b[firstDataOffset("a") + 200] ^= 0x55; });
       },
       "Damaged"},
      {"deflate data gives more than the headers say",
       [] {
         return fx::loadMember(tweaked(member("a", kText), [](auto& l, auto& c) {
           l.uncompressedSize -= 10;
           c.uncompressedSize -= 10;
         }));
       },
       "File corrupted"},
      {"bytes after the deflate end inside the member",
       [] {
         // The member claims the next member's local header as its own tail.
         FixtureMember first = tweaked(member("a", kText), [](auto& l, auto& c) {
           l.compressedSize += 20;
           c.compressedSize += 20;
         });
         return fx::loadArchive(fx::ZipFixture().add(first).add(member("b", "second member")));
       },
       "Damaged"},
  };
  for (const Case& c : cases) {
    LoadedArchive archive = c.make();
    ZipEntry& entry = archive.entry(c.entry);
    EXPECT_FALSE(entry.Verify()) << c.name;
    EXPECT_EQ(entry.ErrorMessage(), c.message) << c.name;
  }
}

// A method mismatch between the local and central headers must be found before the output is
// touched.
TEST(ZipExtractTest, HeaderFailuresOpenNoOutput) {
  LoadedArchive archive = fx::loadMember(tweaked(member("a", kText), [](auto&, auto& c) { c.method = 0; }));
  RecordingOutput out;
  std::optional<MemoryBlock> header;
  // The empty event list shows that not even Open was called on the output.
  EXPECT_FALSE(archive.entry().Extract(false, &out, nullptr, header));
  EXPECT_TRUE(out.events.empty());
}

TEST(ZipExtractTest, OutputFailuresCarryTheirMessages) {
  struct Case {
    const char* name;
    std::string data;
    bool failOpen, failWrite, failClose, failRsrcOpen;
    const char* message;
  };
  // A MacBinary file with a 300-byte data fork and a 50-byte resource fork. Only this case needs a
  // resource output, and the last case makes opening that output fail.
  const std::string macBinary = fx::macBinaryFile({}, fx::patternBytes(300, 2), fx::patternBytes(50, 3));
  const std::vector<Case> cases = {
      {"data output cannot be opened", kText, true, false, false, false, "Opening destination file failed"},
      {"write fails", kText, false, true, false, false, "File write error (disk full?)"},
      {"close fails", kText, false, false, true, false, "File write error (disk full?)"},
      {"resource output cannot be opened", macBinary, false, false, false, true,
       "Opening destination rsrc fork failed"},
  };
  for (const Case& c : cases) {
    // Each failure is checked for both a stored (0) and a deflated (8) member, so the message must
    // not depend on the method.
    for (std::uint16_t method : {0, 8}) {
      LoadedArchive archive = fx::loadMember(member("a.bin", c.data, method));
      RecordingOutput data;
      RecordingOutput rsrc;
      data.failOpen = c.failOpen;
      data.failWrite = c.failWrite;
      data.failClose = c.failClose;
      rsrc.failOpen = c.failRsrcOpen;
      std::optional<MemoryBlock> header;
      // A failed Close reports the same disk-full message as a failed Write.
      EXPECT_FALSE(archive.entry().Extract(true, &data, &rsrc, header)) << c.name << ", method " << method;
      EXPECT_EQ(archive.entry().ErrorMessage(), c.message) << c.name << ", method " << method;
      // Whatever step failed, the data output ends closed. With failOpen it never opened; in the
      // other cases Close must have been called.
      EXPECT_FALSE(data.opened) << c.name << ": the data output is closed";
    }
  }
}

TEST(ZipExtractTest, MacBinaryMemberShorterThanItsForksAppearsCorrupted) {
  fx::MacBinaryFields fields;
  // The MacBinary header promises a 1000-byte data fork, but only 200 bytes follow it, so the
  // member ends inside its forks.
  fields.dataLength = 1000;
  LoadedArchive archive = fx::loadMember(member("a.bin", fx::macBinaryHeader(fields) + fx::patternBytes(200), 0));
  RecordingOutput data;
  std::optional<MemoryBlock> header;
  EXPECT_FALSE(archive.entry().Extract(true, &data, nullptr, header));
  EXPECT_EQ(archive.entry().ErrorMessage(), "Data appears to be corrupted");
}

TEST(ZipExtractTest, StreamsMembersInChunksAnnouncedBeforehand) {
  const std::string data = fx::patternBytes(40000);
  for (std::uint16_t method : {0, 8}) {
    LoadedArchive archive = fx::loadMember(member("big", data, method));
    RecordingOutput out;
    std::optional<MemoryBlock> header;
    ASSERT_TRUE(archive.entry().Extract(false, &out, nullptr, header)) << archive.entry().ErrorMessage();
    EXPECT_EQ(out.data, data);
    // The header out-parameter stays empty for a member that is not MacBinary.
    EXPECT_FALSE(header.has_value());
    // The 40000 bytes come out as 16384 + 16384 + 7232, after one preallocate of the full size.
    // Stored and deflated members must give the same event list.
    const std::vector<std::string> expected = {"open",        "preallocate 40000", "write 16384",
                                               "write 16384", "write 7232",        "close"};
    EXPECT_EQ(out.events, expected) << "method " << method;
  }
}

TEST(ZipExtractTest, ChunksNeverFallBelow2048Bytes) {
  LoadedArchive archive = fx::loadMember(member("big", fx::patternBytes(10000)));
  // A copy chunk of 100 is raised to the 2048 floor, so the largest single write is exactly 2048
  // bytes rather than 100.
  archive.d->copyChunkSize = 100;
  RecordingOutput out;
  std::optional<MemoryBlock> header;
  ASSERT_TRUE(archive.entry().Extract(false, &out, nullptr, header));
  EXPECT_EQ(out.largestWrite, 2048u);
  EXPECT_EQ(out.data.size(), 10000u);
}

TEST(ZipExtractTest, EmptyStoredMemberIsOpenedSizedAndClosed) {
  LoadedArchive archive = fx::loadMember(member("empty", "", 0));
  RecordingOutput out;
  std::optional<MemoryBlock> header;
  EXPECT_TRUE(archive.entry().Extract(false, &out, nullptr, header));
  // Even with no bytes, the output is opened, told its size and closed, but never written to.
  const std::vector<std::string> expected = {"open", "preallocate 0", "close"};
  EXPECT_EQ(out.events, expected);
}

TEST(ZipExtractTest, AcceptsDataDescriptorForms) {
  FixtureMember withDescriptor = member("a", kText);
  withDescriptor.dataDescriptor = true;
  FixtureMember storedWithDescriptor = member("a", kText, 0);
  storedWithDescriptor.dataDescriptor = true;
  // Only the central header carries the data-descriptor bit 0x0008 here, and the local header has
  // no descriptor. The headers must still count as matching, unlike the 0x0808 case, which changes
  // another bit.
  FixtureMember centralBitOnly = tweaked(member("a", kText), [](auto&, auto& c) { c.flags |= 0x0008; });
  for (const FixtureMember& m : {withDescriptor, storedWithDescriptor, centralBitOnly}) {
    LoadedArchive archive = fx::loadMember(m);
    // Extract(false) without outputs returns the bytes as an optional string. On failure the
    // message is streamed beside the comparison.
    EXPECT_EQ(archive.entry().Extract(false), kText) << archive.entry().ErrorMessage();
  }
}

TEST(ZipExtractTest, UnknownSizeIsLearntFromTheData) {
  const std::string data = fx::patternBytes(20000);
  for (std::uint16_t method : {0, 8}) {
    // As the damaged-archive scan leaves a member whose descriptor it could not confirm.
    FixtureMember m = tweaked(member("a", data, method), [](auto&, auto& c) {
      // A zero CRC and an all-ones size model a scanned member. Only the z_setDataEnd(Measured)
      // call below marks the size as truly unknown.
      c.crc32 = 0;
      c.uncompressedSize = ZipEntry::kUnknownSize;
    });
    m.dataDescriptor = true;
    LoadedArchive archive = fx::loadMember(m);
    archive.entry().z_setDataEnd(ZipEntry::DataEnd::Measured);
    // Before extraction the size is kUnknownSize. After a successful run the entry records the
    // 20000 bytes actually produced.
    ASSERT_EQ(archive.entry().Size(), ZipEntry::kUnknownSize);
    EXPECT_EQ(archive.entry().Extract(false), data) << "method " << method << ": " << archive.entry().ErrorMessage();
    EXPECT_EQ(archive.entry().Size(), data.size()) << "method " << method;
  }
}

TEST(ZipExtractTest, UnknownSizeIsFixedUpAlsoWhenExtractionFails) {
  const std::string data = fx::patternBytes(5000);
  FixtureMember m = tweaked(member("a", data), [](auto&, auto& c) {
    c.crc32 = 0;
    c.uncompressedSize = ZipEntry::kUnknownSize;
  });
  m.dataDescriptor = true;
  // The tail of the deflate data is gone: the measured bytes come out, then the data ends.
  LoadedArchive archive = fx::loadArchive(fx::ZipFixture().add(m), [](std::string& b) {
    // The cut is placed 40 bytes before the end of deflateRaw of the same 5000 bytes, so inflation
    // yields a prefix and then runs out of input.
    const std::string deflated = fx::deflateRaw(fx::patternBytes(5000));
    b.resize(firstDataOffset("a") + deflated.size() - 40);
  });
  archive.entry().z_setDataEnd(ZipEntry::DataEnd::Measured);
  RecordingOutput out;
  std::optional<MemoryBlock> header;
  EXPECT_FALSE(archive.entry().Extract(false, &out, nullptr, header));
  // Even on failure, the entry's size becomes the count of bytes written, and those bytes must be
  // an exact prefix of the original.
  EXPECT_EQ(archive.entry().Size(), out.data.size());
  EXPECT_GT(out.data.size(), 0u);
  EXPECT_EQ(out.data, data.substr(0, out.data.size()));
}

// Only the damaged-archive scan leaves a size unknown: 0xFFFFFFFF in intact
// headers is a size like any other, and the CRC beside it is checked.
TEST(ZipExtractTest, AllOnesSizeInIntactHeadersIsNoExcuse) {
  // Stored, the size asks for more than the member holds; deflated, the
  // CRC and length of the gzip trailer do not match.
  const struct {
    std::uint16_t method;
    const char* message;
  } cases[] = {{0, "Incomplete"}, {8, "Damaged"}};
  for (const auto& c : cases) {
    LoadedArchive archive = fx::loadMember(tweaked(member("a", kText, c.method), [](auto& l, auto& central) {
      // Both CRCs are off by one bit and both sizes are all ones. Without a Measured data end,
      // these headers are intact, so the size is read as 0xFFFFFFFF real bytes.
      l.crc32 = central.crc32 = central.crc32 ^ 1;
      l.uncompressedSize = central.uncompressedSize = ZipEntry::kUnknownSize;
    }));
    EXPECT_FALSE(archive.entry().Verify()) << "method " << c.method;
    EXPECT_EQ(archive.entry().ErrorMessage(), c.message) << "method " << c.method;
    // The all-ones size stays as recorded; here no measured data end lets extraction replace it.
    EXPECT_EQ(archive.entry().Size(), ZipEntry::kUnknownSize) << "a recorded size is not replaced";
  }
}

// A stored member's data is its compressed bytes: a larger size must not take
// in the member after it, even with a CRC that fits those bytes.
TEST(ZipExtractTest, StoredMemberNeverReadsPastItsCompressedBytes) {
  // An archive with "short" followed by a stored "b", built only to copy bytes out of.
  const std::string bytes = fx::ZipFixture().add(member("a", "short", 0)).add(member("b", kText, 0)).bytes();
  // The spill runs from the start of the data of "short" over its 5 bytes, then the whole local
  // header of "b", then its 3000 bytes: what a stored reader would see if it trusted the larger
  // size.
  const std::string spill = bytes.substr(firstDataOffset("a"), 5 + firstDataOffset("b") + kText.size());
  fx::ZipFixture fixture;
  fixture.add(tweaked(member("a", "short", 0), [&](auto& l, auto& c) {
    // The CRC and size describe the spill exactly, so only the 5-byte compressed size can stop the
    // read. Reaching that limit first gives "Incomplete".
    l.crc32 = c.crc32 = fx::crc32Of(spill);
    l.uncompressedSize = c.uncompressedSize = static_cast<std::uint32_t>(spill.size());
  }));
  fixture.add(member("b", kText, 0));
  LoadedArchive archive = fx::loadArchive(fixture);
  EXPECT_FALSE(archive.entry(0).Extract(false).has_value());
  EXPECT_EQ(archive.entry(0).ErrorMessage(), "Incomplete");
}

TEST(ZipExtractTest, LyingSizeDoesNotReserveMemory) {
  for (std::uint16_t method : {0, 8}) {
    FixtureMember m = tweaked(member("a", fx::patternBytes(100), method), [](auto& l, auto& c) {
      // Both headers claim 0xF0000000 bytes, close to 4 GiB, for a member holding 100 real bytes.
      l.uncompressedSize = 0xF0000000;
      c.uncompressedSize = 0xF0000000;
    });
    LoadedArchive archive = fx::loadMember(m);
    RecordingOutput out;
    std::optional<MemoryBlock> header;
    EXPECT_FALSE(archive.entry().Extract(false, &out, nullptr, header));
    // Deflated, the gzip trailer's length check fails first.
    EXPECT_EQ(archive.entry().ErrorMessage(), method == 0 ? "Incomplete" : "Damaged");
    // The preallocation passed to the output stays at or below 2 MiB, whatever size the headers
    // claim.
    EXPECT_LE(out.preAllocated, 2u * 1024 * 1024) << "method " << method;
    // The in-memory form must also return no value for the lying member.
    EXPECT_FALSE(archive.entry().Extract(false).has_value());
  }
}

TEST(ZipExtractTest, ReportsProgressAndStopsOnAbort) {
  // 200000 bytes give enough chunks for at least three progress reports.
  const std::string data = fx::patternBytes(200000);
  LoadedArchive archive = fx::loadMember(member("a", data));
  auto monitor = std::make_shared<fx::ProgressRecorder>();
  archive.d->monitor = monitor;
  ASSERT_TRUE(archive.entry().Verify());
  // Progress counts compressed bytes: every report's total is CompressedSize, and the last report
  // reaches it exactly.
  const std::uint64_t total = archive.entry().CompressedSize();
  ASSERT_GE(monitor->reports.size(), 3u);
  EXPECT_EQ(monitor->reports.front().done, 0u);
  EXPECT_EQ(monitor->reports.back().done, total);
  for (std::size_t i = 0; i < monitor->reports.size(); ++i) {
    EXPECT_EQ(monitor->reports[i].total, total);
    // Reports between the first and the last stay below the total and never go backwards.
    if (i > 0 && i + 1 < monitor->reports.size()) {
      EXPECT_LT(monitor->reports[i].done, total);
      EXPECT_GE(monitor->reports[i].done, monitor->reports[i - 1].done);
    }
  }

  monitor->reports.clear();
  // The recorder sets abort during its second report (index 1), partway through the member.
  monitor->abortAt = 1;
  RecordingOutput out;
  UnzipFindings found;
  // z_unzip takes an options struct and a findings record. Besides the "Aborted" message, an abort
  // sets found.aborted.
  EXPECT_FALSE(archive.entry().z_unzip({.dataOut = &out}, found));
  EXPECT_TRUE(found.aborted);
  EXPECT_EQ(archive.entry().ErrorMessage(), "Aborted");
  EXPECT_LT(out.data.size(), data.size());
  // After the abort, the output must be closed and hold only part of the data.
  EXPECT_FALSE(out.opened);
}

TEST(ZipExtractTest, EarlierMessageStaysAfterALaterSuccess) {
  LoadedArchive archive = fx::loadMember(member("a", kText));
  // Keeps the stream so it can be put back after the failing Verify.
  auto stream = archive.d->zipStream;
  archive.d->zipStream.reset();
  EXPECT_FALSE(archive.entry().Verify());
  archive.d->zipStream = stream;
  EXPECT_TRUE(archive.entry().Verify());
  // A later success does not clear the entry's message; the earlier failure's text is still
  // reported.
  EXPECT_EQ(archive.entry().ErrorMessage(), "Archive is closed");
}

TEST(ZipExtractTest, UsageErrorsBecomeInternalError) {
  LoadedArchive archive = fx::loadMember(member("a", kText));
  std::optional<MemoryBlock> header;
  // Passing no data output is a usage error. It comes back as a failed call with the
  // internal-error message instead of escaping as an exception.
  EXPECT_FALSE(archive.entry().Extract(false, nullptr, nullptr, header));
  EXPECT_EQ(archive.entry().ErrorMessage(), "Internal error (exception)");

  // A closed archive stream raises inside the engine.
  archive.d->zipStream->Close();
  // Verify and the in-memory Extract each catch the exception from the closed stream and fail with
  // the same message.
  EXPECT_FALSE(archive.entry().Verify());
  EXPECT_EQ(archive.entry().ErrorMessage(), "Internal error (exception)");
  EXPECT_FALSE(archive.entry().Extract(false).has_value());
}

TEST(ZipExtractTest, FolderMemberExtractsToNothingInMemory) {
  LoadedArchive archive = fx::loadMember(member("dir/", "", 0));
  // A name ending in "/" makes a directory entry. Its in-memory extraction succeeds with an empty
  // string rather than no value.
  ASSERT_TRUE(archive.entry().IsDirectory());
  EXPECT_EQ(archive.entry().Extract(false), "");
}

class ZipExtractFileTest : public velmar::test::ScratchFolderTest {
 protected:
  // Turns a path relative to the scratch folder into the FolderItem destinations used below.
  FolderItem item(const std::string& relative) const { return FolderItem(path(relative)); }

  // Uses lstat so a link's own mode is read. Masking with 07777 keeps the permission, set-id and
  // sticky bits and drops the file type.
  static std::uint32_t permissionsOf(const std::string& filePath) {
    struct stat info {};
    EXPECT_EQ(::lstat(filePath.c_str(), &info), 0) << filePath;
    return info.st_mode & 07777;
  }
};

TEST_F(ZipExtractFileTest, ReplacesAFileButNoFolder) {
  LoadedArchive archive = fx::loadArchive(fx::ZipFixture().add(member("a", kText)).add(member("c/", "", 0)));
  makeFile("old", "old bytes");
  // An existing file at the destination is replaced by the member's bytes.
  ASSERT_TRUE(archive.entry(0).Extract(item("old")));
  EXPECT_EQ(contents(path("old")), kText);

  makeFolder("folder");
  makeFile("folder/inside", "kept");
  // A file member aimed at a folder fails, and the folder's contents stay untouched.
  EXPECT_FALSE(archive.entry(0).Extract(item("folder")));
  EXPECT_EQ(archive.entry(0).ErrorMessage(),
            "Archive entry is a file but a folder exists at the destination already. Won't replace that.");
  EXPECT_EQ(contents(path("folder/inside")), "kept");

  makeFile("file", "kept");
  EXPECT_FALSE(archive.entry(1).Extract(item("file")));
  EXPECT_EQ(archive.entry(1).ErrorMessage(),
            "Archive entry is a folder but a file exists at the destination already. Won't replace that.");
  EXPECT_EQ(contents(path("file")), "kept");

  // Entry 1 is the folder member "c/"; where nothing exists yet, it creates the folder.
  EXPECT_TRUE(archive.entry(1).Extract(item("newfolder")));
  EXPECT_TRUE(std::filesystem::is_directory(path("newfolder")));
}

// The sidecar "._name" holds the Mac data of whatever file is called name:
// a new file must not take the type of one left behind by an earlier file.
TEST_F(ZipExtractFileTest, ANewFileHasNoTypeOrCreator) {
  LoadedArchive archive = fx::loadMember(member("a", kText));
  // Four NUL bytes is how an unset type or creator reads back.
  const std::string none(4, '\0');
  makeFile("old", "old bytes");
  ASSERT_TRUE(item("old").SetMacType("APPL"));
  // After "old" is replaced, its earlier type "APPL" must be gone, and no sidecar may be created
  // for it.
  ASSERT_TRUE(archive.entry().Extract(item("old"), {.withMacData = false, .markExecutables = false}));
  EXPECT_EQ(item("old").MacType(), none);
  EXPECT_FALSE(exists(path("._old")));

  MacMetadata stale;
  stale.type = "TEXT";
  stale.creator = "R*ch";
  // Stores Mac data for "new" before that file exists, leaving a sidecar that the new file must
  // not pick up.
  ASSERT_TRUE(MacMetadataStore(path("new")).Store(stale));
  ASSERT_TRUE(archive.entry().Extract(item("new"), {.withMacData = false, .markExecutables = false}));
  EXPECT_EQ(item("new").MacType(), none);
  EXPECT_EQ(item("new").MacCreator(), none);
  EXPECT_FALSE(exists(path("._new"))) << "nothing left to keep";
}

TEST_F(ZipExtractFileTest, ProtectedDestinationsCarryTheirMessages) {
  LoadedArchive archive = fx::loadArchive(fx::ZipFixture().add(member("a", kText)).add(member("d/", "", 0)));
  makeFile("undeletable", "old");
  lock(path("undeletable"));
  makeFolder("locked");
  lock(path("locked"));

  // Each destination fails at a different step with its own message: deleting the old file,
  // creating a file in a locked folder, creating a folder there, and opening a FileWriter on such
  // a path.
  EXPECT_FALSE(archive.entry(0).Extract(item("undeletable")));
  EXPECT_EQ(archive.entry(0).ErrorMessage(), "A file exists already at the destination which can't be deleted");
  // The locked file keeps its old contents.
  EXPECT_EQ(contents(path("undeletable")), "old");

  EXPECT_FALSE(archive.entry(0).Extract(item("locked/new")));
  EXPECT_EQ(archive.entry(0).ErrorMessage(), "Creating destination file failed");

  EXPECT_FALSE(archive.entry(1).Extract(item("locked/sub")));
  EXPECT_EQ(archive.entry(1).ErrorMessage(), "Folder creation failed");

  FileWriter writer(item("locked/viaWriter"));
  std::optional<MemoryBlock> header;
  EXPECT_FALSE(archive.entry(0).Extract(false, &writer, nullptr, header));
  EXPECT_EQ(archive.entry(0).ErrorMessage(), "Opening destination file failed");
}

TEST_F(ZipExtractFileTest, WithoutDestinationOnlyAVerification) {
  LoadedArchive archive = fx::loadMember(member("a", kText));
  // With no destination and keepPartial false, the call fails at once. With keepPartial true, it
  // runs as a plain verification and succeeds.
  EXPECT_FALSE(archive.entry().Extract(FolderItem(), {.keepPartial = false}));
  EXPECT_EQ(archive.entry().ErrorMessage(), "No destination given");
  EXPECT_TRUE(archive.entry().Extract(FolderItem(), {.keepPartial = true}));
}

TEST_F(ZipExtractFileTest, FailureDeletesTheFileUnlessKept) {
  LoadedArchive truncated = fx::loadArchive(fx::ZipFixture().add(member("a", kText, 0)),
                                            [](std::string& b) { b.resize(firstDataOffset("a") + 100); });
  // The stored member cut 100 bytes in fails, and by default the partly written file is removed.
  EXPECT_FALSE(truncated.entry().Extract(item("dropped"), {.withMacData = false, .markExecutables = false}));
  EXPECT_FALSE(exists(path("dropped")));

  // The positional form (withMacData, markExecutables, keepPartial, ignoreBadMacData) forwards its flags.
  EXPECT_FALSE(truncated.entry().Extract(item("kept"), false, false, true, false));
  EXPECT_EQ(truncated.entry().ErrorMessage(), "Incomplete");
  // With keepPartial set, the 100 bytes that were available stay on disk.
  EXPECT_EQ(contents(path("kept")), kText.substr(0, 100));
}

TEST_F(ZipExtractFileTest, AbortDeletesTheFileEvenWhenKeepingPartialFiles) {
  LoadedArchive archive = fx::loadMember(member("a", fx::patternBytes(200000)));
  auto monitor = std::make_shared<fx::ProgressRecorder>();
  // The recorder requests the abort during the third report (index 2).
  monitor->abortAt = 2;
  archive.d->monitor = monitor;
  EXPECT_FALSE(
      archive.entry().Extract(item("aborted"), {.withMacData = false, .markExecutables = false, .keepPartial = true}));
  EXPECT_EQ(archive.entry().ErrorMessage(), "Aborted");
  // An aborted file is removed even though keepPartial is set.
  EXPECT_FALSE(exists(path("aborted")));
}

TEST_F(ZipExtractFileTest, SymbolicLinkMemberBecomesALink) {
  FixtureMember link = member("link", "target.txt", 0);
  // 0120000 is the POSIX symbolic-link file type. unixMode shifts the mode into the high 16 bits
  // of the external attributes.
  link.externalAttributes = fx::unixMode(0120777);
  LoadedArchive archive = fx::loadMember(link);
  // A regular file already at the destination is replaced by the link, whose target is the
  // member's data.
  makeFile("link", "replaced");
  ASSERT_TRUE(archive.entry().Extract(item("link"))) << archive.entry().ErrorMessage();
  ASSERT_TRUE(std::filesystem::is_symlink(path("link")));
  EXPECT_EQ(std::filesystem::read_symlink(path("link")).string(), "target.txt");
}

TEST_F(ZipExtractFileTest, SetsPermissionsHiddenFlagAndDate) {
  struct Case {
    const char* name;
    std::uint16_t versionMadeBy;
    std::uint32_t externalAttributes;
    std::uint16_t internalAttributes;
    bool markExecutables;
    std::uint32_t unixPermissions;  // 0: those of a new file
    bool executable;
    bool visible;
  };
  // The high byte of versionMadeBy names the host as in the ZIP format: 0x03 for Unix, whose mode
  // comes from the high half of the external attributes, and 0x00 for DOS. For DOS, external value
  // 2 marks a file hidden and internal value 1 marks text, which markExecutables leaves unmarked.
  // In the set-id case, 07755 becomes 01755: 04000 and 02000 are dropped and 01000 is kept.
  const std::vector<Case> cases = {
      {"Unix mode", 0x0314, fx::unixMode(0100640), 0, true, 0640, false, true},
      {"set-id bits dropped, sticky kept", 0x0314, fx::unixMode(0107755), 0, false, 01755, false, true},
      {"DOS file marked executable", 0x0014, 0, 0, true, 0, true, true},
      {"DOS text file not marked", 0x0014, 0, 1, true, 0, false, true},
      {"DOS file left alone", 0x0014, 0, 0, false, 0, false, true},
      {"DOS hidden file", 0x0014, 2, 0, false, 0, false, false},
      {"hidden bit from another host ignored", 0x0A14, 2, 0, false, 0, false, true},
  };
  // The umask can only be read by setting it, so it is set to 0 and restored at once; the mask
  // gives a new file's default permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  for (const Case& c : cases) {
    FixtureMember m = member("a", kText);
    m.versionMadeBy = c.versionMadeBy;
    m.externalAttributes = c.externalAttributes;
    m.internalAttributes = c.internalAttributes;
    m.dosDate = (36 << 9) | (3 << 5) | 14;  // 14 March 2016
    m.dosTime = (12 << 11) | (30 << 5);     // 12:30:00
    LoadedArchive archive = fx::loadMember(m);
    const FolderItem destination = item(c.name);
    ASSERT_TRUE(archive.entry().Extract(destination, {.withMacData = false, .markExecutables = c.markExecutables}))
        << c.name;
    // Without a Unix mode, the file gets 0666 minus the umask, for example 0644 with a mask of
    // 022. Executable cases then add 0111.
    const std::uint32_t base = c.unixPermissions != 0 ? c.unixPermissions : (0666 & ~mask);
    EXPECT_EQ(permissionsOf(destination.AbsolutePath()), base | (c.executable ? 0111 : 0)) << c.name;
    EXPECT_EQ(destination.Visible(), c.visible) << c.name;
    ASSERT_TRUE(archive.entry().Time().has_value());
    // The modification date on disk must equal the entry's decoded DOS time.
    EXPECT_EQ(destination.ModificationDate(), archive.entry().Time()) << c.name;
  }
}

}  // namespace
}  // namespace velmar
