// Tests of the member reader over a byte stream: prefix, slice and suffix, short and closed streams, gzip framing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/BinaryStream.h"
#include "platform/ZStream.h"
#include "support/ZipFixture.h"
#include "zip/ZipBinaryStreamReader.h"

namespace velmar {
namespace {

TEST(ZipBinaryStreamReaderTest, DeliversPrefixSliceAndSuffixInOrder) {
  auto stream = BinaryStream::OverMemory("xxABCyy");
  stream->SetPosition(2);
  // The reader serves prefix "pq", then 3 stream bytes from the current position ("ABC"), then
  // suffix "s", giving 2 + 3 + 1 = 6 remaining.
  ZipBinaryStreamReader reader(*stream, 3, "pq", "s");
  EXPECT_EQ(reader.Remaining(), 6);

  EXPECT_EQ(reader.Read(4), "pqAB");
  EXPECT_EQ(reader.Remaining(), 2);
  EXPECT_FALSE(reader.Eof());
  EXPECT_EQ(reader.Read(10), "Cs");
  EXPECT_TRUE(reader.Eof());
  EXPECT_EQ(reader.LastError(), 0);

  // Reading past the end returns nothing and sets kReadPastEnd. The stream stops at 2 + 3 = 5, so
  // "yy" is never consumed.
  EXPECT_EQ(reader.Read(1), "");
  EXPECT_EQ(reader.LastError(), ZipBinaryStreamReader::kReadPastEnd);
  EXPECT_EQ(reader.ErrorValue(), -39);
  EXPECT_EQ(stream->Position(), 5u) << "the bytes after the slice stay unread";
}

TEST(ZipBinaryStreamReaderTest, ShortStreamLeavesAGapBeforeTheSuffix) {
  auto stream = BinaryStream::OverMemory("AB");
  // The stream holds only 2 of the 5 announced bytes, so the reader returns what exists followed
  // by the suffix, with no padding in between.
  ZipBinaryStreamReader reader(*stream, 5, "", "z");
  EXPECT_EQ(reader.Read(6), "ABz");
  EXPECT_EQ(reader.Remaining(), 0);
}

TEST(ZipBinaryStreamReaderTest, ClosedStreamGivesRuntimeErrorCode) {
  auto stream = BinaryStream::OverMemory("ABC");
  stream->Close();
  // A closed stream yields no bytes at all and sets kRuntimeError, even though the prefix "p" is
  // pending.
  ZipBinaryStreamReader reader(*stream, 3, "p", "");
  EXPECT_EQ(reader.Read(3), "");
  EXPECT_EQ(reader.LastError(), ZipBinaryStreamReader::kRuntimeError);
}

TEST(ZipBinaryStreamReaderTest, FramesRawDeflateAsGzipForZStream) {
  const std::string text(50000, 'q');
  const std::string deflated = testing::deflateRaw(text);
  auto stream = BinaryStream::OverMemory("junk" + deflated + "more junk");
  stream->SetPosition(4);
  // A ten-byte gzip header before the raw deflate data and a trailer of little-endian CRC-32 and
  // length after it let ZStream inflate the member as a gzip stream.
  const std::string prefix("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x07", 10);
  const std::string trailer = testing::le32(testing::crc32Of(text)) + testing::le32(50000);
  ZipBinaryStreamReader reader(*stream, static_cast<std::int64_t>(deflated.size()), prefix, trailer);
  ZStream inflater(false, nullptr, &reader);

  // The slice ends before "more junk", so inflation stops exactly at the text and leaves kOk.
  EXPECT_EQ(inflater.Read(60000), text);
  EXPECT_EQ(inflater.Read(1), "");
  EXPECT_EQ(inflater.ErrorValue(), ZStream::kOk);
}

}  // namespace
}  // namespace velmar
