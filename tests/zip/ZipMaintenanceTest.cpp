// Tests of changing the member list: removing, replacing, rollback, the comment, and companions going along.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/BinaryStream.h"
#include "platform/Exceptions.h"
#include "platform/FolderItem.h"
#include "support/FolderItemTestSupport.h"
#include "streams/StringReader.h"
#include "support/MacFixtures.h"
#include "support/ZipArchiveTestSupport.h"
#include "support/ZipFixture.h"
#include "support/ZipPeerChecks.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"

namespace velmar {
namespace {

namespace fx = velmar::testing;

constexpr char kReadOnly[] = "Archive was opened read-only";

std::string threeMembers() {
  // The members are stored, not deflated, so their text appears verbatim in the archive bytes and
  // can be searched for after a removal.
  return fx::ZipFixture()
      .add("a.txt", "alpha alpha alpha", 0)
      .add("b.txt", "bravo bravo bravo", 0)
      .add("c.txt", "charlie charlie charlie", 0)
      .bytes();
}

std::shared_ptr<BinaryStream> openForWriting(ZipArchive& archive, const std::string& bytes) {
  // The stream is handed back so the test can read the bytes that Flush and Close write into it.
  std::shared_ptr<BinaryStream> stream = fx::overMemory(bytes);
  EXPECT_TRUE(archive.Open(stream, true, TextEncoding(), false, true)) << archive.ErrorMessage();
  return stream;
}

std::int32_t addString(ZipArchive& archive, const std::string& name, const std::string& data) {
  StringReader reader(data);
  // Returns the new member's 1-based index, so a value above 0 means it was added; after three
  // members the next index is 4.
  return archive.AddItemByStreams(&reader, static_cast<std::uint32_t>(data.size()), nullptr, 0, std::nullopt, name,
                                  nullptr, std::nullopt);
}

std::vector<std::string> namesIn(const std::string& bytes) {
  ZipArchive archive;
  // Reopens the written bytes as a fresh archive and lists its member names in directory order.
  EXPECT_TRUE(fx::openBytes(archive, bytes)) << archive.ErrorMessage();
  return archive.AllEntriesAsRawPaths();
}

class ZipMaintenanceTest : public test::ScratchFolderTest {};

TEST_F(ZipMaintenanceTest, RemovedMemberStaysInTheFileButIsNoLongerListed) {
  const std::string file = makeFile("three.zip", threeMembers());
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(FolderItem(file), true));
  // Indexes start at 1, so this removes b.txt.
  ASSERT_TRUE(archive.RemoveEntry(2));
  EXPECT_EQ(archive.AllEntriesAsRawPaths(), (std::vector<std::string>{"a.txt", "c.txt"}));
  ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();

  // Removal only drops the member from the directory. Its bytes stay in the file, yet other ZIP
  // readers no longer list it.
  EXPECT_NE(contents(file).find("bravo bravo bravo"), std::string::npos);
  EXPECT_EQ(fx::peerNames(file), (std::vector<std::string>{"a.txt", "c.txt"}));
  fx::expectPeersAccept(file);
}

TEST(ZipMaintenanceMemoryTest, ChangesToAReadOnlyArchiveAreRefused) {
  ZipArchive archive;
  ASSERT_TRUE(fx::openBytes(archive, threeMembers()));
  // A mark is set first, so Rollback is refused for being read-only, not for lacking a mark.
  archive.Mark();
  struct Case {
    const char* name;
    std::function<bool()> change;
  };
  const std::vector<Case> cases = {
      {"RemoveEntry", [&] { return archive.RemoveEntry(1); }},
      {"ReplaceEntry", [&] { return archive.ReplaceEntry(1, archive.Entry(2)) != nullptr; }},
      {"Compact", [&] { return archive.Compact(); }},
      {"Rollback", [&] { return archive.Rollback(); }},
      {"SetComment",
       [&] {
         archive.SetComment("new");
         // SetComment returns nothing, so the case reports success only if the comment actually
         // changed.
         return archive.Comment() == "new";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.change());
    EXPECT_EQ(archive.ErrorMessage(), kReadOnly);
  }
  // None of the refused changes altered the member list.
  EXPECT_EQ(archive.EntryCount(), 3);
}

TEST(ZipMaintenanceMemoryTest, IndexesOutsideTheListAndMissingEntriesAreMisuse) {
  ZipArchive archive;
  openForWriting(archive, threeMembers());
  // Valid indexes are 1 to 3 here. Both 0 and 4 throw, as does replacing a member with no entry.
  EXPECT_THROW(archive.RemoveEntry(0), OutOfBoundsError);
  EXPECT_THROW(archive.RemoveEntry(4), OutOfBoundsError);
  EXPECT_THROW(archive.ReplaceEntry(0, archive.Entry(1)), OutOfBoundsError);
  EXPECT_THROW(archive.ReplaceEntry(1, nullptr), RuntimeError);
  EXPECT_EQ(archive.EntryCount(), 3);
}

TEST(ZipMaintenanceMemoryTest, ReplaceEntryGivesBackTheEntryItReplaced) {
  ZipArchive archive;
  std::shared_ptr<BinaryStream> stream = openForWriting(archive, threeMembers());
  const std::shared_ptr<ZipEntry> first = archive.Entry(1);
  const std::shared_ptr<ZipEntry> third = archive.Entry(3);
  EXPECT_EQ(archive.ReplaceEntry(1, third), first);
  EXPECT_EQ(archive.Entry(1), third);
  // Listed twice, the member would overlap itself and the archive be refused.
  ASSERT_TRUE(archive.RemoveEntry(3));
  ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();
  EXPECT_EQ(namesIn(stream->MemoryData()), (std::vector<std::string>{"c.txt", "b.txt"}));
}

TEST(ZipMaintenanceMemoryTest, RollbackReturnsToTheMarkAgainUntilTheListIsChanged) {
  const std::string original = threeMembers();
  ZipArchive archive;
  std::shared_ptr<BinaryStream> stream = openForWriting(archive, original);
  // Rollback returns false when no mark has been set.
  EXPECT_FALSE(archive.Rollback());  // no mark yet

  archive.Mark();
  ASSERT_GT(addString(archive, "d.txt", "delta"), 0) << archive.ErrorMessage();
  ASSERT_GT(addString(archive, "e.txt", "echo"), 0) << archive.ErrorMessage();
  ASSERT_EQ(archive.EntryCount(), 5);
  ASSERT_TRUE(archive.Rollback());
  EXPECT_EQ(archive.EntryCount(), 3);

  // After the rollback, the next add takes index 4 again. The mark survives a rollback, so a
  // second one still succeeds.
  ASSERT_EQ(addString(archive, "f.txt", "foxtrot"), 4) << archive.ErrorMessage();
  ASSERT_TRUE(archive.Rollback());
  EXPECT_EQ(archive.EntryCount(), 3);
  ASSERT_TRUE(archive.Flush()) << archive.ErrorMessage();
  // The directory went back to where it started, over the added members.
  EXPECT_EQ(stream->MemoryData(), original);

  // Removing a member discards the mark, so Rollback fails and the removal stays.
  ASSERT_TRUE(archive.RemoveEntry(3));
  EXPECT_FALSE(archive.Rollback());
  EXPECT_EQ(archive.EntryCount(), 2);

  archive.Mark();
  // Compact also discards the mark.
  ASSERT_TRUE(archive.Compact()) << archive.ErrorMessage();
  EXPECT_FALSE(archive.Rollback());
}

TEST_F(ZipMaintenanceTest, ClosingForgetsTheMark) {
  const FolderItem file(makeFile("marked.zip", threeMembers()));
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(file, true));
  archive.Mark();
  ASSERT_TRUE(archive.Close());
  // The same file is reopened writable, and the mark set before Close is gone.
  ASSERT_TRUE(archive.Open(file, true)) << archive.ErrorMessage();
  EXPECT_FALSE(archive.Rollback());
}

TEST_F(ZipMaintenanceTest, SetCommentIsWrittenIntoTheEndRecord) {
  const std::string file = makeFile("comment.zip", threeMembers());
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(FolderItem(file), true));
  archive.SetComment("a new archive comment");
  ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();

  // Python's zipfile reads the comment from the end of central directory record. It is written as
  // raw bytes so that no text decoding alters it.
  const fx::ToolResult comment = fx::runTool(
      "python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).comment)' '" + file + "'");
  EXPECT_EQ(comment.output, "a new archive comment");
  fx::expectPeersAccept(file);
}

// Removed, replaced by another member, or superseded by a newer member of
// its name (which the companion would pair with on the next open): either
// way the companion must not be written back.
TEST_F(ZipMaintenanceTest, ADataMemberLeavingTheListTakesItsAppleDoubleCompanionAlong) {
  fx::AppleDoubleFields fields;
  fields.resourceFork = "resource fork bytes";
  const std::string companion = fx::appleDouble(fields);
  const std::string bytes = fx::ZipFixture()
                                .add("a.txt", "the data fork")
                                .add("b.txt", "another file")
                                .add("__MACOSX/", "", 0)
                                .add("__MACOSX/._a.txt", companion)
                                .add("__MACOSX/._b.txt", companion)
                                .bytes();
  // Each case starts from a fresh copy of the same file. AllEntriesAsRawPaths lists data members
  // only, with companions and the __MACOSX folder hidden.
  struct Case {
    const char* name;
    std::function<bool(ZipArchive&)> change;
    std::vector<std::string> listed;
  };
  const std::vector<Case> cases = {
      {"removed", [](ZipArchive& archive) { return archive.RemoveEntry(1); }, {"b.txt"}},
      {"replaced",
       [](ZipArchive& archive) {
         const std::int32_t added = addString(archive, "c.txt", "a new member");
         return added > 0 && archive.ReplaceEntry(1, archive.Entry(added)) != nullptr && archive.RemoveEntry(added);
       },
       {"c.txt", "b.txt"}},
      {"superseded", [](ZipArchive& archive) { return addString(archive, "a.txt", "a newer a.txt") > 0; },
       {"a.txt", "b.txt", "a.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = makeFile("mac.zip", bytes);
    ZipArchive archive;
    ASSERT_TRUE(archive.Open(FolderItem(file), true));
    ASSERT_EQ(archive.AllEntriesAsRawPaths(), (std::vector<std::string>{"a.txt", "b.txt"}));
    ASSERT_TRUE(c.change(archive)) << archive.ErrorMessage();
    ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();

    std::vector<std::string> expected = c.listed;
    // Other readers list every name, companions included. Only b.txt's companion and the folder
    // should remain, and they are compared sorted.
    expected.insert(expected.end(), {"__MACOSX/", "__MACOSX/._b.txt"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fx::peerNames(file), expected);
    fx::expectPeersAccept(file);
    ZipArchive reopened;
    ASSERT_TRUE(reopened.Open(FolderItem(file), false));
    EXPECT_EQ(reopened.AllEntriesAsRawPaths(), c.listed);
    for (std::int32_t i = 1; i <= reopened.EntryCount(); ++i) {
      const std::shared_ptr<ZipEntry> entry = reopened.Entry(i);
      // After reopening, only b.txt still has a companion.
      EXPECT_EQ(entry->z_appleDoubleEntry() != nullptr, entry->RawPath() == "b.txt") << entry->RawPath();
    }
  }
}

// While a newer member of its name (or a second name for other data) is
// listed, a.txt's companion is left out of the directory, as the next open
// would give it to that one; rolled back, the companion is written again.
TEST(ZipMaintenanceMemoryTest, CompanionIsLeftOutOnlyWhileANewerMemberOfItsNameIsListed) {
  const std::string original = fx::ZipFixture()
                                   .add("a.txt", "the data fork")
                                   .add("b.txt", "other data")
                                   .add("__MACOSX/", "", 0)
                                   .add("__MACOSX/._a.txt", fx::appleDouble({}))
                                   .bytes();
  ZipArchive archive;
  std::shared_ptr<BinaryStream> stream = openForWriting(archive, original);
  // Each add is flushed, checked and then rolled back under the same mark. The second add
  // therefore starts from the original three members.
  const struct {
    const char* name;
    std::function<std::int32_t()> add;
  } adds[] = {
      {"member", [&] { return addString(archive, "a.txt", "newer"); }},
      {"second name", [&] { return archive.AddFakeDuplicate(archive.Entry(2), "a.txt", 0, nullptr); }},
  };
  archive.Mark();
  for (const auto& add : adds) {
    SCOPED_TRACE(add.name);
    ASSERT_GT(add.add(), 0) << archive.ErrorMessage();
    ASSERT_TRUE(archive.Flush()) << archive.ErrorMessage();
    ZipArchive written;
    ASSERT_TRUE(fx::openBytes(written, stream->MemoryData())) << written.ErrorMessage();
    // With two members named a.txt listed, no entry in the written directory gets a companion, not
    // even the original a.txt.
    EXPECT_EQ(written.AllEntriesAsRawPaths(), (std::vector<std::string>{"a.txt", "b.txt", "a.txt"}));
    for (std::int32_t i = 1; i <= written.EntryCount(); ++i) {
      EXPECT_EQ(written.Entry(i)->z_appleDoubleEntry(), nullptr) << i;
    }
    ASSERT_TRUE(archive.Rollback());
  }
  ASSERT_TRUE(archive.Flush()) << archive.ErrorMessage();
  // After the last rollback, the directory again includes a.txt's companion, and the bytes match
  // the original exactly.
  EXPECT_EQ(stream->MemoryData(), original);
}

}  // namespace
}  // namespace velmar
