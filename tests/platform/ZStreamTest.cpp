// Tests of the gzip stream: both read paths against zlib, end codes, damaged data, writing, misuse.
#include "platform/ZStream.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "platform/Exceptions.h"
#include "platform/IStreamReader.h"
#include "platform/IStreamWriter.h"

namespace velmar {
namespace {

// Hands out a string in pieces of at most maxPiece bytes, "" once it is used up.
class StringReader : public IStreamReader {
 public:
  explicit StringReader(std::string bytes,
                        std::size_t maxPiece = std::numeric_limits<std::size_t>::max())
      : mBytes(std::move(bytes)), mMaxPiece(maxPiece) {}

  std::string Read(std::int32_t count) override {
    const std::size_t n =
        std::min({static_cast<std::size_t>(count), mMaxPiece, mBytes.size() - mDelivered});
    std::string piece = mBytes.substr(mDelivered, n);
    mDelivered += n;
    return piece;
  }
  std::int32_t LastError() override { return 0; }
  std::size_t Delivered() const { return mDelivered; }

 private:
  std::string mBytes;
  std::size_t mMaxPiece;
  std::size_t mDelivered = 0;
};

// Collects what is written; refuses everything once more than failAfter bytes came.
class StringWriter : public IStreamWriter {
 public:
  explicit StringWriter(std::size_t failAfter = std::numeric_limits<std::size_t>::max())
      : mFailAfter(failAfter) {}

  void Write(std::string_view bytes) override {
    mLargestWrite = std::max(mLargestWrite, bytes.size());
    if (mError != 0 || mBytes.size() + bytes.size() > mFailAfter) {
      mError = -1;
      return;
    }
    mBytes.append(bytes);
  }
  std::int32_t LastError() override { return mError; }
  const std::string& Bytes() const { return mBytes; }
  std::size_t LargestWrite() const { return mLargestWrite; }

 private:
  std::size_t mFailAfter;
  std::string mBytes;
  std::int32_t mError = 0;
  std::size_t mLargestWrite = 0;
};

// The gzip header the archive reader puts in front of a member's raw deflate data.
const std::string kGzipPrefix("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x07", 10);

std::string le32(std::uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) {
    bytes.push_back(static_cast<char>(value >> (8 * i)));
  }
  return bytes;
}

std::uint32_t readLe32(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  }
  return value;
}

std::uint32_t zlibCrc(const std::string& bytes) {
  return static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// Runs zlib directly (not through ZStream); windowBits -15 is raw deflate, 31 gzip.
std::string zlibDeflate(const std::string& data, int level, int windowBits) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// nullopt unless the data is one complete stream that checks out.
std::optional<std::string> zlibInflate(const std::string& data, int windowBits) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, windowBits), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  std::string out;
  int result = Z_OK;
  while (result == Z_OK) {
    char buffer[16384];
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  return result == Z_STREAM_END ? std::optional(out) : std::nullopt;
}

// A gzip member as the archive reader builds it: prefix, raw deflate data, trailer.
std::string gzipMember(const std::string& data, int level = 6) {
  return kGzipPrefix + zlibDeflate(data, level, -15) + le32(zlibCrc(data)) +
         le32(static_cast<std::uint32_t>(data.size()));
}

std::string randomBytes(std::size_t size) {
  std::mt19937 random(1234);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(random());
  }
  return bytes;
}

std::string compressibleText(std::size_t size) {
  std::string text;
  for (int line = 0; text.size() < size; ++line) {
    text += "Zeile " + std::to_string(line) + ": Velmar Install entpackt dieses Archiv.\n";
  }
  text.resize(size);
  return text;
}

// Reads in pieces of chunk bytes until a short piece; every piece must report 0 or 1.
std::string readAll(ZStream& stream, std::int32_t chunk) {
  std::string out;
  for (;;) {
    const std::string piece = stream.Read(chunk);
    const std::int32_t code = stream.ErrorValue();
    EXPECT_TRUE(code == ZStream::kOk || code == ZStream::kStreamEnd) << code;
    out += piece;
    if (piece.size() < static_cast<std::size_t>(chunk) || code != ZStream::kOk) {
      return out;
    }
  }
}

// Reading goes two ways: streaming through zlib, or, once the caller tells the
// expected size, whole through libdeflate. Both must give the same bytes and codes.
enum class ReadPath { Streaming, Whole };

class ZStreamRead : public ::testing::TestWithParam<ReadPath> {
 protected:
  std::unique_ptr<ZStream> open(IStreamReader& reader, std::uint64_t expectedSize) {
    auto stream = std::make_unique<ZStream>(false, nullptr, &reader);
    if (GetParam() == ReadPath::Whole) {
      stream->SetExpectedSize(expectedSize);
    }
    return stream;
  }
};

INSTANTIATE_TEST_SUITE_P(Paths, ZStreamRead, ::testing::Values(ReadPath::Streaming, ReadPath::Whole),
                         [](const auto& info) { return info.param == ReadPath::Whole ? "Whole" : "Streaming"; });

struct RoundTripCase {
  const char* name;
  std::string data;
  std::int32_t chunk;     // size of each Read and each Write
  std::size_t inputPiece; // most bytes the reader hands out per call
};

std::vector<RoundTripCase> roundTripCases() {
  return {
      {"empty", "", 1, 1},
      {"small in single bytes", compressibleText(1000), 1, 1},
      {"incompressible 3 MB", randomBytes(3 << 20), 4093, 70001},
      {"compressible 5 MB", compressibleText(5 << 20), 65537, 1000},
  };
}

TEST_P(ZStreamRead, InflatesCompleteMembersInOddChunks) {
  for (const auto& c : roundTripCases()) {
    SCOPED_TRACE(c.name);
    StringReader reader(gzipMember(c.data), c.inputPiece);
    const auto stream = open(reader, c.data.size());
    ASSERT_EQ(stream->ErrorValue(), ZStream::kOk);
    EXPECT_EQ(readAll(*stream, c.chunk), c.data);
    // The extraction engine's end check: one more byte must be nothing, and no error.
    EXPECT_EQ(stream->Read(1), "");
    EXPECT_EQ(stream->ErrorValue(), ZStream::kOk);
  }
}

// Whole inflation reuses its buffers from one member to the next.
TEST_P(ZStreamRead, MembersInARowOfChangingSizes) {
  const std::string members[] = {randomBytes(3 << 20), compressibleText(100), compressibleText(5 << 20), "",
                                 randomBytes(1 << 20)};
  for (const std::string& data : members) {
    SCOPED_TRACE(data.size());
    StringReader reader(gzipMember(data));
    const auto stream = open(reader, data.size());
    EXPECT_EQ(readAll(*stream, 16384), data);
    EXPECT_EQ(stream->Read(1), "");
    EXPECT_EQ(stream->ErrorValue(), ZStream::kOk);
  }
}

TEST_P(ZStreamRead, PullsAllInputOnlyOnTheWholePath) {
  const std::string member = gzipMember(randomBytes(4 << 20));
  StringReader reader(member);
  const auto stream = open(reader, 4 << 20);
  EXPECT_EQ(stream->Read(16).size(), 16u);
  if (GetParam() == ReadPath::Whole) {
    EXPECT_EQ(reader.Delivered(), member.size());
  } else {
    EXPECT_LT(reader.Delivered(), std::size_t{1} << 20);
  }
}

TEST(ZStreamReadSize, StreamsMembersAboveTheWholeLimit) {
  const std::string member = gzipMember(randomBytes(4 << 20));
  StringReader reader(member);
  ZStream stream(false, nullptr, &reader);
  stream.SetExpectedSize(ZStream::kMaxWholeSize + 1);
  EXPECT_EQ(stream.Read(16).size(), 16u);
  EXPECT_LT(reader.Delivered(), std::size_t{1} << 20);
}

// The extraction engine reads exactly the member's size, then checks the end with Read(1).
TEST_P(ZStreamRead, EndCodesOfACompleteMember) {
  const std::string data = compressibleText(100000);
  const auto size = static_cast<std::int32_t>(data.size());
  {
    // Streaming, zlib cannot tell the end before it has seen the trailer;
    // whole, the trailer is always known. Inside its copy loop the engine
    // takes both codes alike.
    SCOPED_TRACE("trailer not yet seen when the last byte is delivered");
    StringReader reader(gzipMember(data), 1);
    const auto stream = open(reader, data.size());
    EXPECT_EQ(stream->Read(size), data);
    EXPECT_EQ(stream->ErrorValue(), GetParam() == ReadPath::Whole ? ZStream::kStreamEnd : ZStream::kOk);
    EXPECT_EQ(stream->Read(1), "");
    EXPECT_EQ(stream->ErrorValue(), ZStream::kOk);
  }
  {
    SCOPED_TRACE("end reached inside a read that delivered bytes");
    StringReader reader(gzipMember(data));
    const auto stream = open(reader, data.size());
    EXPECT_EQ(stream->Read(size + 1), data);
    EXPECT_EQ(stream->ErrorValue(), ZStream::kStreamEnd);
    EXPECT_EQ(stream->Read(1), "");
    EXPECT_EQ(stream->ErrorValue(), ZStream::kOk);
    EXPECT_EQ(stream->Read(1), "");
    EXPECT_EQ(stream->ErrorValue(), ZStream::kOk);
  }
  {
    SCOPED_TRACE("empty member ends without output");
    StringReader reader(gzipMember(""));
    const auto stream = open(reader, 0);
    EXPECT_EQ(stream->Read(1), "");
    EXPECT_EQ(stream->ErrorValue(), ZStream::kOk);
  }
  {
    SCOPED_TRACE("bytes after the trailer are ignored");
    StringReader reader(gzipMember(data) + "trailing junk");
    const auto stream = open(reader, data.size());
    EXPECT_EQ(stream->Read(size), data);
    EXPECT_EQ(stream->Read(1), "");
    EXPECT_EQ(stream->ErrorValue(), ZStream::kOk);
  }
  {
    // More than the whole path takes in for this size: it hands over to zlib.
    SCOPED_TRACE("a megabyte of junk after the trailer");
    StringReader reader(gzipMember(data) + randomBytes(1 << 20), 5000);
    const auto stream = open(reader, data.size());
    EXPECT_EQ(stream->Read(size), data);
    EXPECT_EQ(stream->Read(1), "");
    EXPECT_EQ(stream->ErrorValue(), ZStream::kOk);
  }
}

// A central record may claim a size the data does not have; the engine then
// sees a short read, or a surplus byte at its end check, whose code decides
// the engine's message.
TEST_P(ZStreamRead, DataOfAnotherSizeThanExpected) {
  const std::string data = compressibleText(50000);
  const auto size = static_cast<std::int32_t>(data.size());
  {
    SCOPED_TRACE("shorter");
    StringReader reader(gzipMember(data));
    const auto stream = open(reader, data.size() + 100);
    EXPECT_EQ(stream->Read(size + 100), data);
    EXPECT_EQ(stream->ErrorValue(), ZStream::kStreamEnd);
  }
  for (const std::int32_t shortBy : {1, 1000, size}) {
    SCOPED_TRACE("longer by " + std::to_string(shortBy));
    StringReader reader(gzipMember(data));
    const auto stream = open(reader, data.size() - shortBy);
    EXPECT_EQ(stream->Read(size - shortBy), data.substr(0, size - shortBy));
    EXPECT_EQ(stream->ErrorValue(), ZStream::kOk);
    EXPECT_EQ(stream->Read(1), data.substr(size - shortBy, 1));
    EXPECT_EQ(stream->ErrorValue(), shortBy == 1 ? ZStream::kStreamEnd : ZStream::kOk);
  }
}

std::string corrupt(std::string bytes, std::size_t offset, char value) {
  bytes.at(offset) = value;
  return bytes;
}

TEST_P(ZStreamRead, ReportsTruncatedAndDamagedData) {
  const std::string data = compressibleText(20000);
  const std::string member = gzipMember(data);
  // Level 0 stores the bytes, so a changed data byte can only show up in the CRC check.
  const std::string stored = gzipMember(data, 0);
  const std::size_t trailer = member.size() - 8;
  struct Case {
    const char* name;
    std::string bytes;
    std::int32_t code;
  };
  const Case cases[] = {
      {"no input", "", ZStream::kIncomplete},
      {"cut inside the header", member.substr(0, 5), ZStream::kIncomplete},
      {"cut inside the deflate data", member.substr(0, member.size() / 2), ZStream::kIncomplete},
      {"cut inside the trailer", member.substr(0, member.size() - 3), ZStream::kIncomplete},
      {"bad gzip magic", corrupt(member, 0, 0x1e), ZStream::kDataError},
      {"flipped data byte", corrupt(stored, stored.size() / 2, 'X'), ZStream::kDataError},
      {"wrong CRC in the trailer", corrupt(member, trailer, static_cast<char>(member[trailer] ^ 1)),
       ZStream::kDataError},
      {"wrong length in the trailer",
       member.substr(0, trailer + 4) + le32(static_cast<std::uint32_t>(data.size() + 1)),
       ZStream::kDataError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringReader reader(c.bytes, 3000);
    const auto stream = open(reader, data.size());
    std::string out;
    while (stream->ErrorValue() >= 0) {
      const std::string piece = stream->Read(4096);
      out += piece;
      if (piece.empty()) {
        break;
      }
    }
    EXPECT_EQ(stream->ErrorValue(), c.code);
    EXPECT_LE(out.size(), data.size());
    // The error sticks.
    EXPECT_EQ(stream->Read(10), "");
    EXPECT_EQ(stream->ErrorValue(), c.code);
  }
}

struct WrittenMember {
  std::string bytes;
  std::int32_t code;
  std::size_t largestWrite;
};

WrittenMember gzipWithZStream(const std::string& data, std::size_t piece, int level = 6) {
  StringWriter writer;
  ZStream stream(true, &writer, nullptr, level);
  for (std::size_t at = 0; at < data.size(); at += piece) {
    stream.Write(std::string_view(data).substr(at, piece));
  }
  stream.Close();
  return {writer.Bytes(), stream.ErrorValue(), writer.LargestWrite()};
}

TEST(ZStreamWrite, WritesAGzipMemberThatDecodesBack) {
  for (const auto& c : roundTripCases()) {
    SCOPED_TRACE(c.name);
    const WrittenMember member = gzipWithZStream(c.data, static_cast<std::size_t>(c.chunk));
    ASSERT_EQ(member.code, ZStream::kOk);
    const std::string& out = member.bytes;
    ASSERT_GE(out.size(), 18u);
    // ID1 ID2, deflate, no flags: the header is exactly 10 bytes, as the archive writer drops it.
    EXPECT_EQ(out.substr(0, 4), std::string("\x1f\x8b\x08\x00", 4));
    EXPECT_EQ(readLe32(out, out.size() - 8), zlibCrc(c.data));
    EXPECT_EQ(readLe32(out, out.size() - 4), static_cast<std::uint32_t>(c.data.size()));
    EXPECT_EQ(zlibInflate(out.substr(10, out.size() - 18), -15), c.data);
    EXPECT_EQ(zlibInflate(out, 31), c.data);
    EXPECT_LE(member.largestWrite, std::size_t{1} << 20);

    StringReader reader(out, c.inputPiece);
    ZStream back(false, nullptr, &reader);
    EXPECT_EQ(readAll(back, c.chunk), c.data);
  }
}

TEST(ZStreamWrite, PythonGzipReadsTheOutput) {
  const std::string data = compressibleText(300000) + randomBytes(5000);
  const WrittenMember member = gzipWithZStream(data, 10000, 9);
  ASSERT_EQ(member.code, ZStream::kOk);

  char folderTemplate[] = "/tmp/zstream-test-XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  const std::filesystem::path folder(folderTemplate);
  std::ofstream(folder / "member.gz", std::ios::binary) << member.bytes;
  const std::string command =
      "python3 -c 'import gzip,sys; open(sys.argv[2],\"wb\").write(gzip.open(sys.argv[1]).read())' " +
      (folder / "member.gz").string() + " " + (folder / "member").string();
  const int status = std::system(command.c_str());
  std::ifstream in(folder / "member", std::ios::binary);
  const std::string decoded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(folder);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(decoded, data);
}

TEST(ZStreamWrite, ReportsAFailingWriter) {
  StringWriter writer(1000);
  ZStream stream(true, &writer, nullptr);
  stream.Write(randomBytes(1 << 20));
  stream.Close();
  EXPECT_EQ(stream.ErrorValue(), ZStream::kIncomplete);
  EXPECT_LE(writer.Bytes().size(), 1000u);
}

TEST(ZStreamWrite, RestartedStreamWritesWhatANewOneWould) {
  const std::string first = compressibleText(200000);
  const std::string second = compressibleText(50000) + randomBytes(3000);
  StringWriter failing(1000);
  ZStream stream(true, &failing, nullptr);
  stream.Write(first);
  stream.Close();
  ASSERT_EQ(stream.ErrorValue(), ZStream::kIncomplete);

  // After a failed member and after a whole one, nothing of the earlier data
  // or its error carries over.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    StringWriter writer;
    stream.RestartWriting(&writer);
    stream.Write(std::string_view(second).substr(0, 1000));
    stream.Write(std::string_view(second).substr(1000));
    stream.Close();
    EXPECT_EQ(stream.ErrorValue(), ZStream::kOk);
    EXPECT_EQ(writer.Bytes(), gzipWithZStream(second, 1000).bytes);
  }
  EXPECT_THROW(stream.RestartWriting(nullptr), RuntimeError);
}

TEST(ZStreamWrite, ReportsAnInvalidLevel) {
  StringWriter writer;
  ZStream stream(true, &writer, nullptr, 42);
  EXPECT_LT(stream.ErrorValue(), 0);
  stream.Write("ignored");
  stream.Close();
  EXPECT_EQ(writer.Bytes(), "");
}

TEST(ZStream, MisuseThrows) {
  StringReader reader(gzipMember("abc"));
  StringWriter writer;
  ZStream reading(false, nullptr, &reader);
  ZStream writing(true, &writer, nullptr);
  EXPECT_THROW(writing.Read(1), RuntimeError);
  EXPECT_THROW(reading.Write("x"), RuntimeError);
  EXPECT_THROW(reading.Close(), RuntimeError);
  writing.Close();
  writing.Close();
  EXPECT_THROW(writing.Write("x"), RuntimeError);
  EXPECT_THROW(writing.SetExpectedSize(3), RuntimeError);
  reading.Read(1);
  EXPECT_THROW(reading.SetExpectedSize(3), RuntimeError);
  EXPECT_THROW(ZStream(false, &writer, nullptr), RuntimeError);
  EXPECT_THROW(ZStream(true, nullptr, &reader), RuntimeError);
}

}  // namespace
}  // namespace velmar
