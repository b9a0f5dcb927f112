// Tests of the byte stream over files and memory: reads past the end, lengths, the window, errors, 64-bit positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "platform/BinaryStream.h"
#include "platform/Exceptions.h"
#include "platform/FolderItem.h"

namespace velmar {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  // mkdtemp replaces the XXXXXX in the writable buffer with a unique suffix and creates the
  // folder, so parallel runs do not share files.
  TempFolder() {
    char pattern[] = "/tmp/velmar-binarystream-XXXXXX";
    mPath = ::mkdtemp(pattern);
  }
  // Removes the folder with everything in it, so each test's files vanish even when an assertion
  // fails.
  ~TempFolder() { fs::remove_all(mPath); }
  std::string file(const std::string& name) const { return mPath + "/" + name; }

 private:
  std::string mPath;
};

std::string fileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as raw bytes; a missing file gives an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes) {
  // The temporary stream is closed and flushed at the end of the statement, so the file is
  // complete before the next line runs.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A byte pattern that shows a misplaced window: no two nearby 4-byte groups are equal.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // 7 is odd, so i * 7 walks all 256 byte values before repeating, and i / 251 shifts the cycle by
  // one every 251 bytes. Example: bytes 0 to 3 are 0, 7, 14, 21, and byte 251 is (1757 + 1) & 0xFF
  // = 222.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// A memory back end read and written through a small window, counting the
// calls that reach it: window growth is seen in full within small streams.
class WindowedMemoryStream : public BinaryStream {
 public:
  static constexpr std::size_t kWindow = 1024;

  explicit WindowedMemoryStream(std::string bytes) : BinaryStream(bytes.size(), true), mBytes(std::move(bytes)) {}
  // Closes here, because once ~BinaryStream runs, virtual calls no longer reach writeAt or
  // release; buffered writes must land in mBytes while this object still exists.
  ~WindowedMemoryStream() override { Close(); }

  const std::string& bytes() const { return mBytes; }
  // Counts reads and writes that reach the back end, not calls on the stream; largestCall is the
  // biggest count of any one of them.
  int backEndCalls = 0;
  std::size_t largestCall = 0;

 protected:
  std::int64_t readAt(std::uint64_t offset, char* bytes, std::size_t count) override {
    record(count);
    // A read at or past the end gives 0 bytes; std::string::copy clips a read that runs past the
    // end.
    if (offset >= mBytes.size()) return 0;
    return static_cast<std::int64_t>(mBytes.copy(bytes, count, static_cast<std::size_t>(offset)));
  }
  bool writeAt(std::uint64_t offset, const char* bytes, std::size_t count) override {
    record(count);
    // Growing with resize fills any gap with zero bytes, as a file would after a write past its
    // end.
    if (offset + count > mBytes.size()) mBytes.resize(static_cast<std::size_t>(offset + count));
    mBytes.replace(static_cast<std::size_t>(offset), count, bytes, count);
    return true;
  }
  bool resize(std::uint64_t length) override {
    mBytes.resize(static_cast<std::size_t>(length));
    return true;
  }
  bool release() override { return true; }
  std::size_t bufferCapacity() const override { return kWindow; }
  // Giving its own bytes lets MemoryData, and so closedContents, work for this back end as for the
  // plain memory stream.
  const std::string* memoryBytes() const override { return &mBytes; }

 private:
  void record(std::size_t count) {
    ++backEndCalls;
    largestCall = std::max(largestCall, count);
  }

  std::string mBytes;
};

enum class Backend { File, Memory, WindowedMemory };

// The behaviour both back ends share.
class BinaryStreamBackendTest : public ::testing::TestWithParam<Backend> {
 protected:
  std::unique_ptr<BinaryStream> make(const std::string& bytes) {
    // The three back ends start from the same bytes: the file one writes them to mPath first and
    // opens it writeable.
    if (GetParam() == Backend::Memory) return BinaryStream::OverMemory(bytes);
    if (GetParam() == Backend::WindowedMemory) return std::make_unique<WindowedMemoryStream>(bytes);
    writeFile(mPath, bytes);
    return BinaryStream::Open(FolderItem(mPath), true);
  }

  // What the stream holds once closed.
  std::string closedContents(BinaryStream& stream) {
    stream.Close();
    // Reads after Close, so any buffered writes have reached the file or memory before comparing.
    return GetParam() == Backend::File ? fileContents(mPath) : stream.MemoryData();
  }

  TempFolder mFolder;
  // Initialised from mFolder, so mFolder must stay declared above it; members are built in
  // declaration order.
  std::string mPath = mFolder.file("stream.bin");
};

TEST_P(BinaryStreamBackendTest, ReadsPastTheEndGiveFewerBytesAndNoError) {
  auto stream = make("abcdef");
  stream->SetPosition(4);
  // Only two bytes remain from position 4 of six, so the read gives "ef".
  EXPECT_EQ(stream->Read(10), "ef");
  EXPECT_TRUE(stream->Eof());
  EXPECT_EQ(stream->Read(1), "");
  EXPECT_EQ(stream->ReadUInt32(), 0u);
  stream->SetPosition(5);
  // A short read still moves the position to the end, 5 to 6, but the partial value is 0.
  EXPECT_EQ(stream->ReadUInt16(), 0u);  // one byte left is not a number
  EXPECT_EQ(stream->Position(), 6u);
  stream->SetPosition(100);
  EXPECT_EQ(stream->Read(3), "");
  // Positioning past the end is allowed, and a read there leaves the position where it was.
  EXPECT_EQ(stream->Position(), 100u);
  EXPECT_EQ(stream->Length(), 6u);
  EXPECT_EQ(stream->LastErrorCode(), 0);
}

TEST_P(BinaryStreamBackendTest, SetLengthTruncatesAndExtendsWithZerosKeepingThePosition) {
  auto stream = make("abcdef");
  // "XYZ" overwrites "abc"; SetLength must take the buffered bytes into account, so "Z" at index 2
  // is cut away with the rest.
  stream->Write("XYZ");  // still buffered when the length changes
  stream->SetLength(2);
  // The position stays at 3 even though it is now beyond the length of 2.
  EXPECT_EQ(stream->Position(), 3u);
  EXPECT_EQ(stream->Length(), 2u);
  EXPECT_EQ(stream->Read(1), "");
  stream->SetLength(5);
  stream->SetPosition(0);
  // Extending from 2 to 5 adds zeros; the truncated "Z" does not come back.
  EXPECT_EQ(stream->Read(10), std::string("XY\0\0\0", 5));
  EXPECT_EQ(closedContents(*stream), std::string("XY\0\0\0", 5));
}

TEST_P(BinaryStreamBackendTest, WritingBeyondTheEndLeavesZeros) {
  auto stream = make("abc");
  // Moves 3 bytes past the end, so bytes 3 to 5 become zeros when "z" lands at 6.
  stream->SetPosition(6);
  stream->Write("z");
  EXPECT_EQ(stream->Length(), 7u);
  stream->SetPosition(2);
  EXPECT_EQ(stream->Read(5), std::string("c\0\0\0z", 5));
  EXPECT_EQ(closedContents(*stream), std::string("abc\0\0\0z", 7));
}

// Random reads, writes, seeks and length changes, small and larger than the
// buffer, checked step by step against a plain string.
TEST_P(BinaryStreamBackendTest, MixedAccessMatchesAModel) {
  // A fixed seed keeps the 4000 steps the same from run to run, so a failing step number can be
  // reproduced.
  std::mt19937 random(20240611);
  const auto below = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  // One in eight sizes is larger than 64 KiB, one in eight under 3000, and the other six in eight
  // are 1 to 16 bytes.
  const auto pickSize = [&]() -> std::size_t {
    switch (below(8)) {
      case 0:
        return 64 * 1024 + below(20000);  // bigger than the buffer
      case 1:
        return below(3000);
      default:
        return 1 + below(16);
    }
  };
  std::string model = pattern(200000);
  auto stream = make(model);
  std::uint64_t position = 0;
  const auto modelWrite = [&](const std::string& bytes) {
    // Mirrors the stream: a write past the end zero-fills the gap and grows the model.
    if (position + bytes.size() > model.size()) model.resize(position + bytes.size(), '\0');
    model.replace(position, bytes.size(), bytes);
    position += bytes.size();
  };
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    switch (below(7)) {
      case 0:  // often a short step back, to rewrite what the buffer holds
        // Half the jumps go anywhere up to 1000 bytes past the model's end; the others step back
        // at most 300 bytes, never below 0.
        position = below(2) == 0 ? below(model.size() + 1000)
                                 : position - std::min<std::uint64_t>(position, below(300));
        stream->SetPosition(position);
        break;
      case 1: {
        const std::size_t count = pickSize();
        const std::string expected = position < model.size() ? model.substr(position, count) : "";
        ASSERT_EQ(stream->Read(count), expected);
        position += expected.size();
        break;
      }
      case 2: {
        // Yields pickSize() bytes of the pattern starting at offset step, so writes in different
        // steps carry different bytes.
        const std::string bytes = pattern(pickSize() + step).substr(step);
        stream->Write(bytes);
        modelWrite(bytes);
        break;
      }
      case 3: {
        std::uint32_t expected = 0;
        if (position + 4 <= model.size()) {
          for (int i = 3; i >= 0; --i) {
            // Builds the value low byte first, matching the stream's default little-endian order:
            // bytes 01 02 03 04 give 0x04030201.
            expected = expected << 8 | static_cast<unsigned char>(model[position + i]);
          }
        }
        ASSERT_EQ(stream->ReadUInt32(), expected);
        // Mirrors the short-read rule: at 199998 of 200000 the position moves to 200000; past the
        // end it does not move.
        position =
            std::max<std::uint64_t>(position, std::min<std::uint64_t>(position + 4, model.size()));
        break;
      }
      case 4:
        // All four bytes equal step's low byte, so the model can write them without caring about
        // byte order.
        stream->WriteUInt32(static_cast<std::uint32_t>(step & 0xFF) * 0x01010101u);
        modelWrite(std::string(4, static_cast<char>(step)));
        break;
      case 5: {
        // Lengths of 150000 to 249999 both cut and extend the model, and may leave the position
        // beyond the end.
        const std::size_t length = 150000 + below(100000);
        stream->SetLength(length);
        model.resize(length, '\0');
        break;
      }
      default:
        // Flush can occur at any step, with data either in the buffer or not.
        ASSERT_TRUE(stream->Flush());
    }
    ASSERT_EQ(stream->Position(), position);
    ASSERT_EQ(stream->Length(), model.size());
  }
  EXPECT_EQ(stream->LastErrorCode(), 0);
  // EXPECT_TRUE keeps GoogleTest from printing two strings of about 200000 bytes when they differ.
  EXPECT_TRUE(closedContents(*stream) == model);
}

TEST_P(BinaryStreamBackendTest, ClosedStreamIsMisuse) {
  auto stream = make("abc");
  // After Close every operation throws RuntimeError, except IsOpen and a second Close.
  stream->Close();
  EXPECT_FALSE(stream->IsOpen());
  EXPECT_THROW(stream->Read(1), RuntimeError);
  EXPECT_THROW(stream->Write("x"), RuntimeError);
  EXPECT_THROW(stream->Position(), RuntimeError);
  EXPECT_THROW(stream->SetLength(0), RuntimeError);
  EXPECT_THROW(stream->Flush(), RuntimeError);
  EXPECT_NO_THROW(stream->Close());
}

INSTANTIATE_TEST_SUITE_P(Backends, BinaryStreamBackendTest,
                         ::testing::Values(Backend::File, Backend::Memory, Backend::WindowedMemory),
                         [](const auto& info) {
                           switch (info.param) {
                             case Backend::File:
                               return "File";
                             case Backend::Memory:
                               return "Memory";
                             default:
                               return "WindowedMemory";
                           }
                         });

// A long copy in small pieces, reading and writing straight on, reaches the
// back end in few large calls; a jump elsewhere starts small again.
TEST(BinaryStreamTest, StraightAccessGrowsTheWindow) {
  constexpr std::size_t kWindow = WindowedMemoryStream::kWindow;
  // The biggest back-end call allowed once straight access has grown the window to its limit.
  constexpr std::size_t kLargest = kWindow * BinaryStream::kSequentialGrowth;
  const std::string content = pattern(kLargest * 8);
  WindowedMemoryStream source(content);
  WindowedMemoryStream copy("");
  for (;;) {
    // 257-byte pieces do not divide the window, so pieces straddle window edges.
    const std::string piece = source.Read(kWindow / 4 + 1);
    if (piece.empty()) break;
    copy.Write(piece);
  }
  copy.Close();
  EXPECT_EQ(copy.bytes(), content);
  // A window of fixed size would take 128 calls for each.
  EXPECT_EQ(source.largestCall, kLargest);
  EXPECT_LT(source.backEndCalls, 16);
  // The written window only ever holds whole pieces, so its largest write is within one window of
  // the limit.
  EXPECT_GT(copy.largestCall, kLargest - kWindow);  // a window holds whole pieces
  EXPECT_LT(copy.backEndCalls, 16);

  // A jump away from the current position drops the grown window, so the next read asks for only
  // kWindow bytes.
  source.SetPosition(100);
  source.largestCall = 0;
  EXPECT_EQ(source.Read(10), content.substr(100, 10));
  EXPECT_EQ(source.largestCall, kWindow);
}

TEST(BinaryStreamTest, IntegersFollowTheEndianSwitch) {
  // A new memory stream is little-endian: 0x0102 is written as 02 01.
  auto stream = BinaryStream::OverMemory();
  stream->WriteUInt16(0x0102);
  stream->WriteUInt32(0x03040506);
  stream->SetLittleEndian(false);
  stream->WriteUInt16(0x0102);
  stream->WriteUInt64(0x0708090A0B0C0D0EULL);
  stream->WriteUInt8(0xFF);
  EXPECT_EQ(stream->MemoryData(),
            "\x02\x01\x06\x05\x04\x03"
            "\x01\x02\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\xFF");

  stream->SetPosition(0);
  stream->SetLittleEndian(true);
  EXPECT_EQ(stream->ReadUInt16(), 0x0102u);
  EXPECT_EQ(stream->ReadInt32(), 0x03040506);
  stream->SetLittleEndian(false);
  EXPECT_EQ(stream->ReadInt16(), 0x0102);
  EXPECT_EQ(stream->ReadUInt64(), 0x0708090A0B0C0D0EULL);
  // 0xFF read as a signed byte is -1.
  EXPECT_EQ(stream->ReadInt8(), -1);
}

TEST(BinaryStreamTest, OpenAndCreateReportFailuresWithErrno) {
  TempFolder folder;
  const std::string existing = folder.file("there");
  const std::string folderPath = fs::path(existing).parent_path();
  writeFile(existing, "data");
  struct Case {
    const char* name;
    // Each attempt reports through the int* it gets; error starts at -1 so the test sees that it
    // was written.
    std::function<std::unique_ptr<BinaryStream>(int*)> attempt;
    int error;
  };
  const Case cases[] = {
      {"open missing",
       [&](int* e) { return BinaryStream::Open(FolderItem(folder.file("missing")), true, e); },
       ENOENT},
      {"open folder", [&](int* e) { return BinaryStream::Open(FolderItem(folderPath), false, e); },
       EISDIR},
      {"open nothing", [](int* e) { return BinaryStream::Open(FolderItem(), false, e); }, ENOENT},
      {"create in missing folder",
       [&](int* e) { return BinaryStream::Create(FolderItem(folder.file("no/file")), true, e); },
       ENOENT},
      {"create without overwrite",
       [&](int* e) { return BinaryStream::Create(FolderItem(existing), false, e); }, EEXIST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int error = -1;
    EXPECT_EQ(c.attempt(&error), nullptr);
    EXPECT_EQ(error, c.error);
  }
  // Opening a missing file for writing does not create it, and the error pointer may be left out.
  EXPECT_EQ(BinaryStream::Open(FolderItem(folder.file("missing")), false), nullptr);
  // The failed Create without overwrite left the existing file untouched.
  EXPECT_EQ(fileContents(existing), "data");

  int error = -1;
  // Create with overwrite on an existing file truncates it to length 0 and reports error 0.
  auto created = BinaryStream::Create(FolderItem(existing), true, &error);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(created->Length(), 0u);
  EXPECT_TRUE(created->IsWriteable());
  // Only memory streams have MemoryData; a file stream throws.
  EXPECT_THROW(created->MemoryData(), RuntimeError);
}

TEST(BinaryStreamTest, ReadOnlyStreamRefusesChanges) {
  TempFolder folder;
  const std::string path = folder.file("ro");
  writeFile(path, "abc");
  auto stream = BinaryStream::Open(FolderItem(path), false);
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(stream->IsWriteable());
  // A write on a read-only stream does not throw; it sets LastErrorCode to EBADF.
  stream->Write("x");
  EXPECT_EQ(stream->LastErrorCode(), EBADF);
  // SetLength is refused as well, and the length stays 3.
  stream->SetLength(1);
  EXPECT_EQ(stream->Length(), 3u);
  EXPECT_EQ(stream->Read(3), "abc");
  stream.reset();
  EXPECT_EQ(fileContents(path), "abc");
}

TEST(BinaryStreamTest, FailedSystemCallsSetLastErrorCode) {
  auto full = BinaryStream::Open(FolderItem("/dev/full"), true);
  ASSERT_NE(full, nullptr);
  // The write only fills the buffer, so the failure from /dev/full appears at Flush.
  full->Write("abc");
  EXPECT_FALSE(full->Flush());
  EXPECT_EQ(full->LastErrorCode(), ENOSPC);

  TempFolder folder;
  auto stream = BinaryStream::Create(FolderItem(folder.file("big")), true);
  ASSERT_NE(stream, nullptr);
  // The failed SetLength sets EFBIG and leaves the length at 0.
  stream->SetLength(std::uint64_t{1} << 62);  // beyond what any local file system allows
  EXPECT_EQ(stream->LastErrorCode(), EFBIG);
  EXPECT_EQ(stream->Length(), 0u);
}

TEST(BinaryStreamTest, BufferedWritesReachTheFileOnFlushAndDestruction) {
  TempFolder folder;
  const std::string path = folder.file("out");
  auto stream = BinaryStream::Create(FolderItem(path), true);
  ASSERT_NE(stream, nullptr);
  stream->Write("hello");
  EXPECT_TRUE(stream->Flush());
  EXPECT_EQ(fileContents(path), "hello");
  stream->Write(" world");
  // Destroying the stream writes what is still buffered.
  stream.reset();
  EXPECT_EQ(fileContents(path), "hello world");
}

// Reading a ZIP directory takes tens of thousands of 4-byte reads; they must
// come from the buffer. A change made behind the stream's back shows that.
TEST(BinaryStreamTest, SmallReadsComeFromTheBuffer) {
  TempFolder folder;
  const std::string path = folder.file("in");
  writeFile(path, pattern(1000));
  auto stream = BinaryStream::Open(FolderItem(path), false);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Read(4), pattern(4));
  // The file changes after the first read; getting the old bytes proves the rest came from the
  // buffer filled by that first read.
  writeFile(path, std::string(1000, 'x'));
  EXPECT_EQ(stream->Read(996), pattern(1000).substr(4));
}

// A sparse file: SetLength costs no disk space. A position cut to 32 bits
// would land the high write on the low one.
TEST(BinaryStreamTest, PositionsBeyondFourGiB) {
  TempFolder folder;
  const std::string path = folder.file("sparse");
  // Five GiB plus three bytes; the file is created sparse by SetLength.
  const std::uint64_t length = (std::uint64_t{5} << 30) + 3;
  // Its low 32 bits are 16, the same as the second write's position, so a truncated position would
  // overwrite one value with the other.
  const std::uint64_t high = (std::uint64_t{4} << 30) + 16;
  {
    auto stream = BinaryStream::Create(FolderItem(path), true);
    ASSERT_NE(stream, nullptr);
    stream->SetLength(length);
    ASSERT_EQ(stream->LastErrorCode(), 0);
    stream->SetPosition(high);
    stream->WriteUInt32(0xCAFEF00D);
    stream->SetPosition(16);
    stream->WriteUInt32(0x11111111);
    stream->SetPosition(length - 2);
    // Writing 3 bytes at length - 2 runs one byte past the end, so the length grows to length + 1.
    stream->Write("end");
  }
  auto stream = BinaryStream::Open(FolderItem(path), false);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Length(), length + 1);
  stream->SetPosition(high);
  EXPECT_EQ(stream->ReadUInt32(), 0xCAFEF00Du);
  stream->SetPosition(16);
  EXPECT_EQ(stream->ReadUInt32(), 0x11111111u);
  stream->SetPosition(length - 3);
  // Reads from length - 3: one zero byte left by SetLength, then "end", then the end of the file.
  EXPECT_EQ(stream->Read(10), std::string("\0end", 4));
  EXPECT_TRUE(stream->Eof());
}

}  // namespace
}  // namespace velmar
