// Tests of the resource fork streams: round trip through the sidecar, the end, missing files, failed stores.
#include <filesystem>

#include "streams/RsrcForkReader.h"
#include "streams/RsrcForkWriter.h"
#include "streams/StreamTestSupport.h"

namespace velmar {
namespace {

using test::errorOf;
using test::kNoError;

// Each test gets a file named data holding a data fork. Its resource fork lives in the sidecar
// ._data in the same folder.
class RsrcForkStreamsTest : public test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    mFile = FolderItem(makeFile("data", "data fork"));
  }

  // A failing ASSERT here ends only this helper, not the calling test.
  void writeFork(const std::string& bytes) {
    RsrcForkWriter writer(mFile);
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.Write(bytes));
    ASSERT_TRUE(writer.Close());
  }

  bool sidecarExists() const { return std::filesystem::exists(path("._data")); }

  FolderItem mFile;
};

TEST_F(RsrcForkStreamsTest, RoundTripThroughTheSidecar) {
  RsrcForkWriter writer(mFile);
  ASSERT_TRUE(writer.Open());
  EXPECT_TRUE(writer.Write("head"));
  // The writer's Skip leaves a two-byte gap that the reader later steps over.
  EXPECT_TRUE(writer.Skip(2));
  // Built with an explicit length so the NUL byte is written too.
  EXPECT_TRUE(writer.Write(std::string("t\0il", 4)));
  EXPECT_TRUE(writer.Flush());
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(errorOf(writer), kNoError);
  EXPECT_TRUE(sidecarExists());
  EXPECT_EQ(contents(path("data")), "data fork") << "the data fork stays";

  RsrcForkReader reader(mFile);
  ASSERT_TRUE(reader.Open());
  EXPECT_EQ(reader.Read(4), "head");
  EXPECT_TRUE(reader.Skip(2));
  // Asking for more than is left returns just the remaining four bytes and puts the reader at the
  // end.
  EXPECT_EQ(reader.Read(100), std::string("t\0il", 4));
  EXPECT_TRUE(reader.Eof());
  EXPECT_FALSE(reader.HadError());
}

TEST_F(RsrcForkStreamsTest, OpeningForWritingEmptiesTheFork) {
  writeFork("old resource bytes");
  {
    RsrcForkWriter writer(mFile);
    ASSERT_TRUE(writer.Open());
    // There is no explicit Close: the destructor stores the fork. The longer earlier content is
    // gone entirely, not overwritten in part.
    writer.Write("new");
  }  // closed by the destructor
  RsrcForkReader reader(mFile);
  ASSERT_TRUE(reader.Open());
  EXPECT_EQ(reader.Read(100), "new");
}

TEST_F(RsrcForkStreamsTest, NothingWrittenLeavesNoSidecar) {
  RsrcForkWriter writer(mFile);
  ASSERT_TRUE(writer.Open());
  // Preallocating alone writes nothing, so Close creates no sidecar.
  writer.PreAllocate(100);
  EXPECT_TRUE(writer.Close());
  EXPECT_FALSE(sidecarExists());

  writeFork("something");
  ASSERT_TRUE(sidecarExists());
  // The same writer object is opened again after Close. Opening empties the fork, and closing it
  // empty removes the sidecar.
  ASSERT_TRUE(writer.Open());
  EXPECT_TRUE(writer.Close());
  EXPECT_FALSE(sidecarExists()) << "an emptied fork takes its sidecar along";
}

TEST_F(RsrcForkStreamsTest, ReaderOfAFileWithoutAForkIsAtTheEnd) {
  RsrcForkReader reader(mFile);
  // A file without a sidecar opens fine as an empty fork.
  ASSERT_TRUE(reader.Open());
  EXPECT_TRUE(reader.Eof());
  EXPECT_EQ(reader.Read(10), "");
  EXPECT_FALSE(reader.HadError());
}

TEST_F(RsrcForkStreamsTest, ReaderSkipPastTheEndStopsThereWithoutError) {
  writeFork("0123456789");
  RsrcForkReader reader(mFile);
  ASSERT_TRUE(reader.Open());
  EXPECT_EQ(reader.Read(0), "");
  EXPECT_TRUE(reader.Skip(4));
  // 2^32 + 1 counts as a skip of one, so the position goes from 4 to 5 and the next two bytes read
  // are 5 and 6.
  EXPECT_TRUE(reader.Skip((std::uint64_t{1} << 32) + 1)) << "only the low 32 bits count";
  EXPECT_EQ(reader.Read(2), "56");
  // Only 3 bytes are left, so this Skip fails. It still leaves the reader at the end and records
  // no error.
  EXPECT_FALSE(reader.Skip(100));
  EXPECT_TRUE(reader.Eof());
  EXPECT_EQ(reader.Read(5), "");
  EXPECT_FALSE(reader.HadError());
  EXPECT_EQ(errorOf(reader), kNoError);
}

TEST_F(RsrcForkStreamsTest, MissingFileFailsWithoutAnErrorCode) {
  const FolderItem missing(path("missing"));
  RsrcForkReader reader(missing);
  // Open fails on a missing data file without setting an error code, and the writer creates no
  // sidecar for it.
  EXPECT_FALSE(reader.Open());
  EXPECT_EQ(errorOf(reader), kNoError);
  EXPECT_TRUE(reader.Eof());
  RsrcForkWriter writer(missing);
  EXPECT_FALSE(writer.Open());
  EXPECT_EQ(errorOf(writer), kNoError);
  EXPECT_FALSE(std::filesystem::exists(path("._missing")));
}

TEST_F(RsrcForkStreamsTest, AnUnreadableSidecarRecordsTheResultCode) {
  makeFile("._data", "not an AppleDouble file");
  RsrcForkReader reader(mFile);
  EXPECT_FALSE(reader.Open());
  const auto [code, message] = errorOf(reader);
  // The reader's message carries the negative result code in parentheses. The writer records the
  // same code with a message that lacks it.
  EXPECT_LT(code, 0);
  EXPECT_EQ(message, "open or read error (" + std::to_string(code) + ")");
  // ClearError resets HadError.
  reader.ClearError();
  EXPECT_FALSE(reader.HadError());

  RsrcForkWriter writer(mFile);
  EXPECT_FALSE(writer.Open());
  EXPECT_EQ(errorOf(writer), std::make_pair(code, std::string("open or write error")));
}

TEST_F(RsrcForkStreamsTest, AFailedStoreShowsOnlyInTheResultOfClose) {
  std::filesystem::create_directory(path("locked"));
  const FolderItem file(makeFile("locked/data", "x"));
  RsrcForkWriter writer(file);
  ASSERT_TRUE(writer.Open());
  // The folder is made immutable after Open, so no sidecar can be created inside it.
  lockFile(path("locked"));
  // Write still succeeds, so the failed store shows only as Close returning false, with no error
  // code recorded.
  EXPECT_TRUE(writer.Write("resource"));
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(errorOf(writer), kNoError);
}

}  // namespace
}  // namespace velmar
