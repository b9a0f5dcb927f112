// Tests of changing an archive through its folder tree: storing, creating folders, deleting, refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "support/FolderItemTestSupport.h"
#include "support/ZipArchiveTestSupport.h"
#include "support/ZipFixture.h"
#include "support/ZipPeerChecks.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"
#include "zip/ZipFolderItem.h"

namespace velmar {
namespace {

namespace fx = velmar::testing;
using NodePtr = std::shared_ptr<ZipFolderItem>;

// The tree below node, one line per node in name order: its path, "/" for a
// folder, "*" per stored version.
std::string outline(const ZipFolderItem& node, const std::string& path = "") {
  // A worked line: the root of docsArchive() has an empty path and is a folder, so it gives "/".
  // Its top.txt child, with one current entry and one previous version, gives "/top.txt**".
  std::string text = path + (node.Directory() ? "/" : "") +
                     std::string((node.Entry() ? 1 : 0) + node.PreviousVersions().size(), '*') + "\n";
  std::vector<NodePtr> children = node.Children();
  // Children are sorted by name so that two trees holding the same nodes in a different child
  // order still produce equal text.
  std::sort(children.begin(), children.end(), [](const NodePtr& a, const NodePtr& b) { return a->Name() < b->Name(); });
  for (const NodePtr& child : children) text += outline(*child, path + "/" + child->Name());
  return text;
}

class ZipFolderItemWriteTest : public test::ScratchFolderTest {
 protected:
  // The tree kept up to date by the node operations equals one built anew.
  static void expectTreeMatchesTheEntries(ZipArchive& archive) {
    // The comparison covers only paths, folder marks and version counts, so differing contents in
    // the two trees would not show here.
    const std::string kept = outline(*archive.Tree(false));
    EXPECT_EQ(kept, outline(*archive.Tree(true)));
  }

  // Five entries in archive order, with top.txt written twice. That gives top.txt one current and
  // one previous version, and "docs" and "docs/sub" exist only as folders implied by member paths.
  std::string docsArchive() {
    return makeFile("docs.zip", fx::ZipFixture()
                                    .add("top.txt", "first top")
                                    .add("docs/readme.txt", "read me")
                                    .add("docs/sub/deep.txt", "deep down")
                                    .add("top.txt", "second top")
                                    .add("keep.txt", "kept")
                                    .bytes());
  }
};

TEST_F(ZipFolderItemWriteTest, StoredStringAppearsUnderItsFolderNode) {
  const std::string file = docsArchive();
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(FolderItem(file), true));
  const NodePtr docs = archive.Tree(false)->Child("docs");
  ASSERT_NE(docs, nullptr);

  // The name is given relative to the docs node, and the stored path gets the folder prefix.
  const NodePtr stored = docs->StoreStringAsFile("new.txt", "fresh bytes");
  ASSERT_NE(stored, nullptr) << docs->LastErrorMessage();
  EXPECT_EQ(stored->Parent(), docs);
  // The child lookup ignores case, so the upper-case name finds the node stored as "new.txt".
  EXPECT_EQ(docs->Child("NEW.TXT"), stored);
  EXPECT_EQ(stored->RawPath(), "docs/new.txt");
  // 11 is the byte count of "fresh bytes".
  EXPECT_EQ(stored->Length(), 11u);
  // The new member's index equals the entry count, so it was appended after every existing entry.
  EXPECT_EQ(archive.IndexOfEntry(stored->Entry()), archive.EntryCount());
  expectTreeMatchesTheEntries(archive);
  ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();

  // After closing, outside readers must accept the rewritten file and return the stored bytes.
  fx::expectPeersAccept(file);
  EXPECT_EQ(fx::peerRead(file, "docs/new.txt"), "fresh bytes");
}

TEST_F(ZipFolderItemWriteTest, CreateEmptyFolderStoresAFolderMemberOnce) {
  const std::string file = docsArchive();
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(FolderItem(file), true));
  const NodePtr root = archive.Tree(false);

  const NodePtr empty = root->CreateEmptyFolder("empty");
  ASSERT_NE(empty, nullptr) << root->LastErrorMessage();
  // Unlike the implicit "docs" folder, a created empty folder has its own directory entry.
  ASSERT_NE(empty->Entry(), nullptr);
  EXPECT_TRUE(empty->Directory());
  EXPECT_TRUE(empty->Entry()->IsDirectory());
  const std::int32_t count = archive.EntryCount();
  // Creating an existing name, in any case, returns the node already there and adds no entry. The
  // count taken just before is checked after both repeat calls.
  EXPECT_EQ(root->CreateEmptyFolder("EMPTY"), empty);
  // An implicit folder is a folder already.
  EXPECT_EQ(root->CreateEmptyFolder("docs"), root->Child("docs"));
  EXPECT_EQ(archive.EntryCount(), count);
  // Storing inside the new folder must not add a second "empty/" member, which the peer count
  // below checks.
  ASSERT_NE(empty->StoreStringAsFile("inside.txt", "in the new folder"), nullptr) << empty->LastErrorMessage();
  expectTreeMatchesTheEntries(archive);
  ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();

  fx::expectPeersAccept(file);
  const std::vector<std::string> names = fx::peerNames(file);
  EXPECT_EQ(std::count(names.begin(), names.end(), "empty/"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "empty/inside.txt"), 1);
}

TEST_F(ZipFolderItemWriteTest, DeletingANodeRemovesEveryMemberBelowIt) {
  const std::string file = docsArchive();
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(FolderItem(file), true));
  const NodePtr root = archive.Tree(false);

  // The name is matched without case. Deleting the folder removes readme.txt and deep.txt, and the
  // duplicate top.txt entries stay in archive order.
  EXPECT_TRUE(root->DeleteChild("DOCS")) << root->LastErrorMessage();
  EXPECT_FALSE(root->HasChild("docs"));
  EXPECT_EQ(archive.AllEntriesAsRawPaths(), (std::vector<std::string>{"top.txt", "top.txt", "keep.txt"}));
  // Both versions of top.txt go with its node.
  ASSERT_TRUE(root->Child("top.txt")->Delete()) << root->Child("top.txt")->LastErrorMessage();
  EXPECT_EQ(archive.AllEntriesAsRawPaths(), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(root->Count(), 1);

  // A missing name fails and leaves a message on the node that was asked.
  EXPECT_FALSE(root->DeleteChild("missing.txt"));
  EXPECT_EQ(root->LastErrorMessage(), "No item of that name: missing.txt");
  expectTreeMatchesTheEntries(archive);
  ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();

  fx::expectPeersAccept(file);
  EXPECT_EQ(fx::peerNames(file), std::vector<std::string>{"keep.txt"});
}

// Counted and listed before the change, the tree shows it after; a deleted
// node keeps its own children but is no longer found, and a new node takes
// its name.
TEST_F(ZipFolderItemWriteTest, ChangesShowInTreesAlreadyWalked) {
  const std::string file = docsArchive();
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(FolderItem(file), true));
  const NodePtr root = archive.Tree(false);
  const NodePtr docs = root->Child("docs");
  // docs holds readme.txt and sub. The total of 6 counts top.txt, docs, readme.txt, sub, deep.txt
  // and keep.txt, with a name stored twice counted once.
  ASSERT_EQ(docs->Count(), 2);
  ASSERT_EQ(root->TotalItemCount(), 6);

  const NodePtr added = docs->StoreStringAsFile("added.txt", "added");
  ASSERT_NE(added, nullptr) << docs->LastErrorMessage();
  EXPECT_EQ(docs->Count(), 3);
  EXPECT_EQ(docs->Item(2), added);
  // The walk already done sees the new node: docs goes from 2 to 3 and the total from 6 to 7.
  EXPECT_EQ(root->TotalItemCount(), 7);

  ASSERT_TRUE(root->DeleteChild("docs")) << root->LastErrorMessage();
  EXPECT_EQ(root->Count(), 2);
  // Only top.txt and keep.txt remain, so the count and the total are both 2.
  EXPECT_EQ(root->TotalItemCount(), 2);
  // The detached docs node still answers for its own subtree, including the path of a member no
  // longer in the archive.
  EXPECT_EQ(docs->Count(), 3);
  EXPECT_EQ(docs->Child("sub")->Child("deep.txt")->RawPath(), "docs/sub/deep.txt");

  // A new folder under the deleted name is a different node, and the lookup in lower case finds
  // it.
  const NodePtr again = root->CreateEmptyFolder("Docs");
  ASSERT_NE(again, nullptr) << root->LastErrorMessage();
  EXPECT_NE(again, docs);
  EXPECT_EQ(root->Child("docs"), again);
  EXPECT_EQ(again->Count(), 0);
  EXPECT_EQ(root->Item(2), again);
  expectTreeMatchesTheEntries(archive);
  ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();
  // The folder member keeps the case given at creation, "Docs/", not the deleted "docs".
  EXPECT_EQ(fx::peerNames(file), (std::vector<std::string>{"Docs/", "keep.txt", "top.txt", "top.txt"}));
}

TEST_F(ZipFolderItemWriteTest, StoresFilesAndFoldersFromDisk) {
  makeFolder("src/sub");
  makeFile("src/one.txt", "one on disk");
  makeFile("src/sub/two.txt", "two on disk");
  const std::string single = makeFile("single.txt", "a single file");
  const std::string file = docsArchive();
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(FolderItem(file), true));
  const NodePtr root = archive.Tree(false);
  const NodePtr docs = root->Child("docs");

  // StoreFolderItem stores the folder itself as "src", with a directory entry and its whole
  // subtree.
  const NodePtr folder = root->StoreFolderItem(FolderItem(path("src")));
  ASSERT_NE(folder, nullptr) << root->LastErrorMessage();
  EXPECT_TRUE(folder->Directory());
  EXPECT_NE(folder->Entry(), nullptr);
  EXPECT_NE(folder->Child("sub"), nullptr);
  // StoreFolderContents stores only what is inside src. Under docs, two.txt joins the "sub" folder
  // that already exists there. Under the root, it creates "sub/" beside top.txt.
  ASSERT_TRUE(docs->StoreFolderContents(FolderItem(path("src")))) << docs->LastErrorMessage();
  ASSERT_TRUE(root->StoreFolderContents(FolderItem(path("src")))) << root->LastErrorMessage();
  // StoreFile on a folder node places the file under that node's path.
  const NodePtr stored = docs->Child("sub")->StoreFile(FolderItem(single));
  ASSERT_NE(stored, nullptr) << docs->Child("sub")->LastErrorMessage();
  EXPECT_EQ(stored->RawPath(), "docs/sub/single.txt");
  expectTreeMatchesTheEntries(archive);
  ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();

  fx::expectPeersAccept(file);
  const std::vector<std::string> names = fx::peerNames(file);
  for (const char* name : {"src/", "src/one.txt", "src/sub/", "src/sub/two.txt", "docs/one.txt", "docs/sub/two.txt",
                           "docs/sub/single.txt", "one.txt", "sub/", "sub/two.txt"}) {
    // Each name must appear once, so no store call repeated a member.
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
  }
  EXPECT_EQ(fx::peerRead(file, "src/sub/two.txt"), "two on disk");
  EXPECT_EQ(fx::peerRead(file, "docs/one.txt"), "one on disk");
  EXPECT_EQ(fx::peerRead(file, "docs/sub/single.txt"), "a single file");
}

TEST_F(ZipFolderItemWriteTest, RefusesWhatCannotBeStored) {
  const std::string file = docsArchive();
  // The bytes are taken before any session, so the check at the end covers both the refused
  // changes and the read-only session.
  const std::string original = contents(file);
  ZipArchive writable;
  ASSERT_TRUE(writable.Open(FolderItem(file), true));
  const NodePtr root = writable.Tree(false);
  const NodePtr top = root->Child("top.txt");
  struct Case {
    const char* name;
    NodePtr node;
    std::function<bool(ZipFolderItem&)> change;
    const char* message;
  };
  // Each refusal must return failure and set the given message on the node that was asked.
  const std::vector<Case> cases = {
      {"store below a file", top, [](ZipFolderItem& node) { return node.StoreStringAsFile("x.txt", "x") != nullptr; },
       "Only a folder can hold other items"},
      {"empty name", root, [](ZipFolderItem& node) { return node.StoreStringAsFile("", "x") != nullptr; },
       "Name must not be empty"},
      {"empty folder name", root, [](ZipFolderItem& node) { return node.CreateEmptyFolder("") != nullptr; },
       "Name must not be empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.change(*c.node));
    EXPECT_EQ(c.node->LastErrorMessage(), c.message);
  }
  // Close succeeds even though every change was refused, and the file is unchanged afterwards.
  ASSERT_TRUE(writable.Close());

  ZipArchive readOnly;
  ASSERT_TRUE(readOnly.Open(FolderItem(file), false));
  const NodePtr readOnlyRoot = readOnly.Tree(false);
  // A read-only archive refuses both storing and deleting, and the tree keeps its nodes.
  EXPECT_EQ(readOnlyRoot->StoreStringAsFile("x.txt", "x"), nullptr);
  EXPECT_EQ(readOnlyRoot->LastErrorMessage(), "Archive was opened read-only");
  EXPECT_FALSE(readOnlyRoot->DeleteChild("docs"));
  EXPECT_EQ(readOnlyRoot->LastErrorMessage(), "Archive was opened read-only");
  EXPECT_TRUE(readOnlyRoot->HasChild("docs"));
  // The entry count is still the five written by docsArchive().
  EXPECT_EQ(readOnly.EntryCount(), 5);
  ASSERT_TRUE(readOnly.Close());
  EXPECT_EQ(contents(file), original);
}

}  // namespace
}  // namespace velmar
