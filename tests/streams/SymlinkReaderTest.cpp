// Tests of the link target reader: as stored, cut at 2048 bytes, refused for no link.
#include "streams/SymlinkReader.h"

#include <unistd.h>

#include "streams/StreamTestSupport.h"

namespace velmar {
namespace {

using test::errorOf;
using SymlinkReaderTest = test::TempFolderTest;

TEST_F(SymlinkReaderTest, ReadsTheTargetAsStored) {
  ASSERT_EQ(symlink("../some/target.txt", path("link").c_str()), 0);
  SymlinkReader reader{OrvoFolderItem(path("link"))};
  ASSERT_TRUE(reader.Open());
  EXPECT_EQ(reader.Read(3), "../");
  // A Skip past the end fails and leaves the position at 3, so the next Skip of 5 lands right
  // before target.txt.
  EXPECT_FALSE(reader.Skip(100)) << "beyond the end";
  EXPECT_TRUE(reader.Skip(5));
  EXPECT_EQ(reader.Read(100), "target.txt");
  EXPECT_TRUE(reader.Eof());
  EXPECT_EQ(reader.Read(1), "");
  EXPECT_EQ(errorOf(reader), test::kNoError);
  reader.Close();
  // Eof stays true after Close.
  EXPECT_TRUE(reader.Eof());
}

TEST_F(SymlinkReaderTest, ALongTargetIsCutTo2048Bytes) {
  const std::string target(3000, 't');
  ASSERT_EQ(symlink(target.c_str(), path("link").c_str()), 0);
  SymlinkReader reader{OrvoFolderItem(path("link"))};
  ASSERT_TRUE(reader.Open());
  // A 3000-byte link target yields only its first 2048 bytes.
  EXPECT_EQ(reader.Read(4000), target.substr(0, 2048));
}

TEST_F(SymlinkReaderTest, AnItemThatIsNoLinkFailsToOpen) {
  for (const std::string& item : {makeFile("plain", "x"), path("missing")}) {
    SymlinkReader reader{OrvoFolderItem(item)};
    EXPECT_FALSE(reader.Open()) << item;
    EXPECT_TRUE(reader.HadError());
    // A plain file and a missing name fail the same way, with code -1 and a fixed message.
    EXPECT_EQ(errorOf(reader), std::make_pair(-1, std::string("open or read error")));
    EXPECT_TRUE(reader.Eof());
  }
}

}  // namespace
}  // namespace velmar
