// Tests of the file and string readers and the file writer: pieces, skips, trimming, locked and missing files.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "platform/BinaryStream.h"
#include "platform/Exceptions.h"
#include "streams/FileReader.h"
#include "streams/FileWriter.h"
#include "streams/StreamTestSupport.h"
#include "streams/StringReader.h"

namespace velmar {
namespace {

using test::errorOf;
using test::kNoError;
using FileReaderTest = test::TempFolderTest;
using FileWriterTest = test::TempFolderTest;

// A Read asking for more than is left returns the rest. Eof turns true at the end, and a Read
// there returns empty without counting as an error.
TEST_F(FileReaderTest, ReadsInPiecesUpToTheEnd) {
  FileReader reader(FolderItem(makeFile("data", "0123456789")));
  ASSERT_TRUE(reader.Open());
  EXPECT_EQ(reader.Read(4), "0123");
  EXPECT_EQ(reader.Read(100), "456789");
  EXPECT_TRUE(reader.Eof());
  EXPECT_EQ(reader.Read(1), "");
  EXPECT_FALSE(reader.HadError());
  EXPECT_EQ(errorOf(reader), kNoError);
  reader.Close();
  // Eof also holds after Close, so a caller that loops on Eof stops on a closed reader.
  EXPECT_TRUE(reader.Eof()) << "a closed reader has nothing left";
}

// A Skip that lands exactly on the end succeeds. One that would go past the end fails without
// moving and without setting the error, so the next Read goes on from the old position.
TEST_F(FileReaderTest, SkipOfExactlyTheRestSucceedsOneMoreFailsInPlace) {
  const std::string file = makeFile("data", "0123456789");
  FileReader exact((FolderItem(file)));
  ASSERT_TRUE(exact.Open());
  exact.Read(3);
  EXPECT_TRUE(exact.Skip(7));
  EXPECT_TRUE(exact.Eof());

  FileReader beyond((FolderItem(file)));
  ASSERT_TRUE(beyond.Open());
  beyond.Read(3);
  EXPECT_FALSE(beyond.Skip(8));
  // With the largest count, position plus count would wrap around to a small number, and the skip
  // must still fail.
  EXPECT_FALSE(beyond.Skip(std::numeric_limits<std::uint64_t>::max()));
  EXPECT_FALSE(beyond.HadError());
  EXPECT_EQ(beyond.Read(2), "34") << "position unchanged";
}

// A failed Open records code -1 together with the message that errorOf reports, and leaves the
// reader at its end. ClearError resets both to kNoError.
TEST_F(FileReaderTest, OpenOfAMissingFileRecordsTheReadError) {
  FileReader reader(FolderItem(path("missing")));
  EXPECT_FALSE(reader.Open());
  EXPECT_TRUE(reader.HadError());
  EXPECT_EQ(errorOf(reader), std::make_pair(-1, std::string("open or read error")));
  EXPECT_TRUE(reader.Eof());
  reader.ClearError();
  EXPECT_EQ(errorOf(reader), kNoError);

  // Once the file exists, the same reader must open and drop the earlier error.
  makeFile("missing", "now here");
  EXPECT_TRUE(reader.Open()) << "a new Open replaces the error";
  EXPECT_FALSE(reader.HadError());
}

// An empty string reader is open and at its end at once. Skipping zero bytes still succeeds there,
// while skipping one fails.
TEST(StringReaderTest, EmptyStringIsAtTheEndAtOnce) {
  StringReader reader("");
  EXPECT_TRUE(reader.Open());
  EXPECT_TRUE(reader.Eof());
  EXPECT_EQ(reader.Read(10), "");
  EXPECT_TRUE(reader.Skip(0));
  EXPECT_FALSE(reader.Skip(1));
}

// NUL bytes count as data, since reads go by length and not by a terminator. After Close the
// reader cannot reopen, so Open fails and records an error.
TEST(StringReaderTest, ReadsItsBytesAndCannotReopenAfterClose) {
  StringReader reader(std::string("ab\0cd", 5));
  EXPECT_FALSE(reader.Eof()) << "open from construction";
  EXPECT_EQ(reader.Read(3), std::string("ab\0", 3));
  EXPECT_TRUE(reader.Skip(1));
  EXPECT_EQ(reader.Read(5), "d");
  EXPECT_TRUE(reader.Eof());
  reader.Close();
  EXPECT_FALSE(reader.Open());
  EXPECT_TRUE(reader.HadError());
}

// Open cuts an existing file to zero bytes at once, before any write. A second Close still returns
// true.
TEST_F(FileWriterTest, EmptiesAnExistingFileOnOpen) {
  const std::string file = makeFile("data", std::string(100, 'o'));
  FileWriter writer((FolderItem(file)));
  ASSERT_TRUE(writer.Open());
  EXPECT_EQ(sizeOf(file), 0u);
  EXPECT_TRUE(writer.Write("0123456789"));
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(contents(file), "0123456789");
  EXPECT_TRUE(writer.Close()) << "closing again";
}

// Open on a writer that is already open changes nothing and returns true, so "d" follows "abc"
// instead of emptying the file.
TEST_F(FileWriterTest, CreatesAMissingFile) {
  FileWriter writer(FolderItem(path("new")));
  ASSERT_TRUE(writer.Open());
  EXPECT_TRUE(writer.Write("abc"));
  EXPECT_TRUE(writer.Open()) << "already open: nothing changes";
  EXPECT_TRUE(writer.Write("d"));
  EXPECT_TRUE(writer.Flush());
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(contents(path("new")), "abcd");
  EXPECT_EQ(errorOf(writer), kNoError);
}

// A handed-over stream is used only at the first Open, and it is emptied there just like a file
// the writer opens itself. Once Close has spent it, a later Open opens the file by path and
// empties it again.
TEST_F(FileWriterTest, TakesAHandedOverStreamAtTheFirstOpenOnly) {
  const std::string file = makeFile("data", std::string(100, 'o'));
  std::unique_ptr<BinaryStream> opened = BinaryStream::Open(FolderItem(file), true);
  ASSERT_NE(opened, nullptr);
  FileWriter writer(FolderItem(file), std::move(opened));
  ASSERT_TRUE(writer.Open());
  EXPECT_EQ(sizeOf(file), 0u) << "emptied like a file the writer opens itself";
  EXPECT_TRUE(writer.Write("first"));
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(contents(file), "first");

  ASSERT_TRUE(writer.Open()) << "opens the file itself once the stream is spent";
  EXPECT_TRUE(writer.Write("second"));
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(contents(file), "second");

  // Because Open is never called, the handed-over stream is never emptied, and Close leaves the
  // earlier contents.
  FileWriter unused(FolderItem(file), BinaryStream::Open(FolderItem(file), true));
  EXPECT_TRUE(unused.Close());
  EXPECT_EQ(contents(file), "second") << "a writer never opened leaves the file alone";
}

// PreAllocate grows the file to 1000 bytes at once, and Close cuts it back to the 600 written.
// Flush still succeeds in between because the longer length is one the writer announced itself.
TEST_F(FileWriterTest, CloseTrimsThePreallocatedTail) {
  const std::string file = path("data");
  FileWriter writer((FolderItem(file)));
  ASSERT_TRUE(writer.Open());
  writer.PreAllocate(1000);
  EXPECT_EQ(sizeOf(file), 1000u);
  EXPECT_TRUE(writer.Write(std::string(600, 'x')));
  EXPECT_TRUE(writer.Flush()) << "the announced length is expected";
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(sizeOf(file), 600u);
  EXPECT_EQ(contents(file), std::string(600, 'x'));
}

// Destruction closes with the same trimming, so a writer dropped without Close still leaves 600
// bytes.
TEST_F(FileWriterTest, DestructorClosesAndTrims) {
  const std::string file = path("data");
  {
    FileWriter writer((FolderItem(file)));
    ASSERT_TRUE(writer.Open());
    writer.PreAllocate(1000);
    writer.Write(std::string(600, 'x'));
  }
  EXPECT_EQ(sizeOf(file), 600u);
}

// A second descriptor writes 4 bytes at offset 46, growing the file to 50 bytes beyond the 10 the
// writer knows. Flush and Close then fail with the write error, and the file is cut back to its
// own 10 bytes.
TEST_F(FileWriterTest, AFileGrownByAnotherWriterFailsAndIsCut) {
  const std::string file = path("data");
  FileWriter writer((FolderItem(file)));
  ASSERT_TRUE(writer.Open());
  writer.Write("0123456789");
  ASSERT_TRUE(writer.Flush());

  const int other = open(file.c_str(), O_WRONLY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(pwrite(other, "tail", 4, 46), 4);
  close(other);

  EXPECT_FALSE(writer.Flush());
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(errorOf(writer), std::make_pair(-1, std::string("open or write error")));
  EXPECT_EQ(contents(file), "0123456789");
}

// Skip moves the position without writing, so the writes land at offsets 0 and 5. The trailing
// skip of 4 still extends the file on Close to 2 + 3 + 2 + 4 = 11 bytes, and the gap bytes are not
// checked.
TEST_F(FileWriterTest, SkipLeavesAGapAndExtendsTheFile) {
  const std::string file = path("data");
  FileWriter writer((FolderItem(file)));
  ASSERT_TRUE(writer.Open());
  EXPECT_TRUE(writer.Write("ab"));
  EXPECT_TRUE(writer.Skip(3));
  EXPECT_TRUE(writer.Write("cd"));
  EXPECT_TRUE(writer.Skip(4));
  EXPECT_TRUE(writer.Close());
  const std::string written = contents(file);
  ASSERT_EQ(written.size(), 11u);
  EXPECT_EQ(written.substr(0, 2), "ab");
  EXPECT_EQ(written.substr(5, 2), "cd");
}

// A writer that meets the lock fails Open without emptying the file, so "keep" survives, and
// ClearError resets the recorded error.
TEST_F(FileWriterTest, OpenOfALockedFileFails) {
  const std::string file = makeFile("locked", "keep");
  lockFile(file);
  FileWriter writer((FolderItem(file)));
  EXPECT_FALSE(writer.Open());
  EXPECT_EQ(errorOf(writer), std::make_pair(-1, std::string("open or write error")));
  EXPECT_EQ(contents(file), "keep");
  writer.ClearError();
  EXPECT_EQ(errorOf(writer), kNoError);
}

// Sizes of 2^63 and above throw instead of returning false, and the file stays empty, so nothing
// is allocated before that check.
TEST_F(FileWriterTest, PreAllocateOfTwoToTheSixtyThirdRaises) {
  FileWriter writer(FolderItem(path("data")));
  ASSERT_TRUE(writer.Open());
  EXPECT_THROW(writer.PreAllocate(std::uint64_t{1} << 63), RuntimeError);
  EXPECT_THROW(writer.PreAllocate(std::numeric_limits<std::uint64_t>::max()), RuntimeError);
  EXPECT_EQ(sizeOf(path("data")), 0u);
}

}  // namespace
}  // namespace velmar
