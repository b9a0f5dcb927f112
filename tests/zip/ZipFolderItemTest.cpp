// Tests of the archive's folder tree: nodes, case, duplicates, deep and wide trees, and extracting it safely.
#include "zip/ZipFolderItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/BinaryStream.h"
#include "platform/Exceptions.h"
#include "platform/MacMetadataStore.h"
#include "support/FolderItemTestSupport.h"
#include "support/ZipFixture.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"

namespace velmar {
namespace {

using testing::ZipFixture;
using NodePtr = std::shared_ptr<ZipFolderItem>;

// Opens the fixture over an in-memory stream. A failed Open is reported, but the archive is still
// returned, so later expectations fail with context.
std::unique_ptr<ZipArchive> openArchive(const ZipFixture& fixture) {
  auto archive = std::make_unique<ZipArchive>();
  std::shared_ptr<BinaryStream> stream = BinaryStream::OverMemory(fixture.bytes());
  EXPECT_TRUE(archive->Open(stream, false, ZipArchive::EncodedAsUnicode(), false, false)) << archive->ErrorMessage();
  return archive;
}

// Concatenates part the given number of times; for example, "a/" three times gives "a/a/a/".
std::string repeated(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// Returns the child names in the node's own order, which follows member order.
std::vector<std::string> childNames(const ZipFolderItem& node) {
  std::vector<std::string> names;
  for (const NodePtr& child : node.Children()) names.push_back(child->Name());
  return names;
}

// Follows names from node down; nullptr when one is missing.
NodePtr descend(NodePtr node, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (!node) break;
    node = node->Child(name);
  }
  return node;
}

TEST(ZipFolderItemTest, ImplicitFoldersNavigationAndTotals) {
  ZipFixture fixture;
  fixture.add("a/b/c.txt", "hello hello hello hello", 8).add("a/d.txt", "12345678", 0);
  auto archive = openArchive(fixture);
  // Tree(false) builds the tree once and afterwards returns the same root.
  NodePtr root = archive->Tree(false);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root, archive->Tree(false));
  EXPECT_EQ(root->zar(), archive.get());

  NodePtr a = root->Child("a");
  NodePtr b = descend(root, {"a", "b"});
  NodePtr c = descend(root, {"a", "b", "c.txt"});
  NodePtr d = descend(root, {"a", "d.txt"});
  ASSERT_TRUE(a && b && c && d);

  EXPECT_EQ(childNames(*root), std::vector<std::string>{"a"});
  EXPECT_EQ(childNames(*a), (std::vector<std::string>{"b", "d.txt"}));
  EXPECT_TRUE(root->Directory());
  EXPECT_TRUE(a->Directory() && b->Directory());
  EXPECT_FALSE(c->Directory() || d->Directory());
  // Folders that only appear inside member names get nodes with no entry.
  EXPECT_EQ(a->Entry(), nullptr);
  EXPECT_EQ(b->Entry(), nullptr);
  // Archive entries are numbered from 1 in member order, while Item counts children from 0.
  EXPECT_EQ(c->Entry(), archive->Entry(1));
  EXPECT_EQ(d->Entry(), archive->Entry(2));

  EXPECT_EQ(root->Name(), "");
  EXPECT_EQ(root->Parent(), nullptr);
  EXPECT_EQ(c->Parent(), b);
  EXPECT_EQ(c->treeRoot(), root);
  EXPECT_EQ(root->treeRoot(), root);

  // Item with an index outside 0..Count()-1, negative ones included, returns nullptr.
  EXPECT_EQ(root->Item(root->Count()), nullptr);
  EXPECT_EQ(root->Item(-1), nullptr);
  EXPECT_EQ(a->Item(1), d);
  EXPECT_TRUE(c->Children().empty());
  EXPECT_FALSE(c->HasChildren());
  EXPECT_TRUE(a->HasChildren());
  // Child lookups ignore letter case.
  EXPECT_TRUE(a->HasChild("D.TXT"));
  EXPECT_FALSE(a->HasChild("c.txt"));

  EXPECT_EQ(root->RawPath(), "");
  EXPECT_TRUE(root->Path().empty());
  EXPECT_EQ(b->Path(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(b->RawPath(), "a/b");
  EXPECT_EQ(c->RawPath(), "a/b/c.txt");

  EXPECT_EQ(c->Length(), 23u);
  EXPECT_EQ(a->Length(), 0u);
  EXPECT_FALSE(root->ModificationDate().has_value());
  EXPECT_EQ(c->ModificationDate(), archive->Entry(1)->Time());
  EXPECT_TRUE(c->ModificationDate().has_value());

  // TotalItemCount counts every node below, plus the node itself except at the root. The root and
  // a both give 4 (a, b, c.txt, d.txt), while b gives 2.
  EXPECT_EQ(root->TotalItemCount(), 4);
  EXPECT_EQ(a->TotalItemCount(), 4);  // a itself counts
  EXPECT_EQ(b->TotalItemCount(), 2);
  EXPECT_EQ(c->TotalItemCount(), 1);
  // Lengths are summed only over members, so 23 + 8 = 31; folders add 0.
  EXPECT_EQ(root->TotalItemLength(), 23u + 8u);
  EXPECT_EQ(b->TotalItemLength(), 23u);
  const std::uint64_t compressed = archive->Entry(1)->CompressedSize() + archive->Entry(2)->CompressedSize();
  EXPECT_LT(archive->Entry(1)->CompressedSize(), 23u);  // deflated, so the two sums differ
  EXPECT_EQ(root->TotalCompressedBytes(), compressed);
  // The stored d.txt takes exactly its own 8 bytes.
  EXPECT_EQ(d->TotalCompressedBytes(), 8u);
}

TEST(ZipFolderItemTest, SamePathInOtherCaseSharesTheFirstNode) {
  ZipFixture fixture;
  // "docs/y" lands in the node made for "Docs", which keeps the first spelling.
  fixture.add("Docs/x", "1").add("docs/y", "22");
  auto archive = openArchive(fixture);
  NodePtr root = archive->Tree(false);
  ASSERT_EQ(root->Count(), 1);
  NodePtr docs = root->Item(0);
  EXPECT_EQ(docs->Name(), "Docs");
  EXPECT_EQ(root->Child("DOCS"), docs);
  EXPECT_EQ(childNames(*docs), (std::vector<std::string>{"x", "y"}));
  // The member's own path wins over the node names.
  EXPECT_EQ(docs->Child("y")->RawPath(), "docs/y");
}

TEST(ZipFolderItemTest, LaterDuplicateReplacesEarlierOne) {
  ZipFixture fixture;
  // "A.TXT" matches "a.txt" regardless of case. The later member becomes the node's entry, and the
  // earlier one moves to PreviousVersions.
  fixture.add("a.txt", "first").add("b.txt", "b").add("A.TXT", "the second one");
  auto archive = openArchive(fixture);
  NodePtr root = archive->Tree(false);
  ASSERT_EQ(root->Count(), 2);
  NodePtr node = root->Child("a.txt");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Name(), "a.txt");
  EXPECT_EQ(node->Entry(), archive->Entry(3));
  EXPECT_EQ(node->PreviousVersions(), std::vector<std::shared_ptr<ZipEntry>>{archive->Entry(1)});
  // Only the current version counts: 14 bytes here, plus 1 for b.txt at the root.
  EXPECT_EQ(node->TotalItemLength(), 14u);
  EXPECT_EQ(root->TotalItemLength(), 14u + 1u);
  EXPECT_EQ(root->TotalItemCount(), 2);
}

TEST(ZipFolderItemTest, NameShapes) {
  ZipFixture fixture;
  fixture.add("dir\\file.txt", "1")
      .add("dir\\file.txt", "2")
      .add("/x", "3")
      .add("a", "file a")
      .add("a/b", "bb")
      .add("f/", "");
  auto archive = openArchive(fixture);
  NodePtr root = archive->Tree(false);
  // "/x" starts with an empty component, which gives a folder named "" as the second child. "a"
  // and "a/b" share one node, and "f/" gives "f".
  EXPECT_EQ(childNames(*root), (std::vector<std::string>{"dir\\file.txt", "", "a", "f"}));

  // Backslashes stay in the name; lookups go through CleanName.
  NodePtr windows = root->Child("dir\\file.txt");
  ASSERT_NE(windows, nullptr);
  // The second "dir\file.txt" replaced the first, as in the duplicate test.
  EXPECT_EQ(windows->PreviousVersions().size(), 1u);
  EXPECT_EQ(root->Child("dir-file.txt"), windows);

  NodePtr empty = root->Item(1);
  EXPECT_TRUE(empty->Directory());
  EXPECT_EQ(empty->Entry(), nullptr);
  EXPECT_EQ(childNames(*empty), std::vector<std::string>{"x"});

  // A file member followed by a member below it: the node is both.
  NodePtr a = root->Child("a");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->Directory());
  ASSERT_NE(a->Entry(), nullptr);
  EXPECT_FALSE(a->Entry()->IsDirectory());
  // Length is the node's own file, 6 bytes, while TotalItemLength counts only what lies below it:
  // the 2 bytes of b.
  EXPECT_EQ(a->Length(), 6u);
  EXPECT_EQ(a->TotalItemLength(), 2u);
  EXPECT_EQ(childNames(*a), std::vector<std::string>{"b"});

  NodePtr f = root->Child("f");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->Directory());
  // "f/" gives its node an entry of its own, and RawPath drops the trailing slash.
  EXPECT_NE(f->Entry(), nullptr);
  EXPECT_EQ(f->Count(), 0);
  EXPECT_EQ(f->RawPath(), "f");
}

TEST(ZipFolderItemTest, TreeNeedsADirectoryAndRebuildsOnRequest) {
  ZipArchive unopened;
  // An archive that was never opened has no tree to build, and Tree throws RuntimeError.
  EXPECT_THROW(unopened.Tree(false), RuntimeError);

  ZipFixture fixture;
  fixture.add("a/b", "1");
  auto archive = openArchive(fixture);
  NodePtr first = archive->Tree(false);
  // Tree(true) makes fresh nodes and becomes the cached tree, but both trees point at the same
  // entries.
  NodePtr rebuilt = archive->Tree(true);
  EXPECT_NE(rebuilt, first);
  EXPECT_EQ(archive->Tree(false), rebuilt);
  EXPECT_NE(rebuilt->Child("a"), first->Child("a"));
  EXPECT_EQ(first->Child("a")->Child("b")->Entry(), rebuilt->Child("a")->Child("b")->Entry());
}

TEST(ZipFolderItemTest, NodesOutliveTheirArchiveButCannotLookUp) {
  ZipFixture fixture;
  fixture.add("a/b", "1");
  auto archive = openArchive(fixture);
  // The root is held only weakly, so the test can see when the archive drops it.
  std::weak_ptr<ZipFolderItem> root = archive->Tree(false);
  NodePtr a = root.lock()->Child("a");
  ASSERT_NE(a, nullptr);
  archive.reset();
  // The archive lets go of its tree; nothing keeps the root alive any more.
  EXPECT_TRUE(root.expired());
  // zar() returns nullptr once the archive is gone. Name lookups then return nothing, while Item
  // still reaches existing children.
  EXPECT_EQ(a->zar(), nullptr);
  EXPECT_EQ(a->Child("b"), nullptr);
  EXPECT_FALSE(a->HasChild("b"));
  ASSERT_EQ(a->Count(), 1);
  EXPECT_EQ(a->Item(0)->Name(), "b");
  // A child does not keep its parent alive, so the parent is gone too.
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_EQ(a->TotalItemCount(), 2);
  EXPECT_EQ(a->RawPath(), "a");
}

// Thousands of siblings: lookups in another letter case find each one, and
// the order stays the order the members came in, whatever their names.
TEST(ZipFolderItemTest, ManySiblingsKeepTheirOrderAndAreFoundInAnyCase) {
  ZipFixture fixture;
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) {
    // 7919 is prime and does not divide 3000, so (i * 7919) % 3000 visits each of 0..2999 exactly
    // once in scrambled order; member order then differs from sorted order.
    names.push_back("Dir/File" + std::to_string((i * 7919) % 3000) + ".txt");
    fixture.add(names.back(), "", 0);
  }
  auto archive = openArchive(fixture);
  NodePtr dir = archive->Tree(false)->Child("dIR");
  ASSERT_NE(dir, nullptr);
  ASSERT_EQ(dir->Count(), 3000);
  for (int i = 0; i < 3000; ++i) {
    const std::string name = names[static_cast<std::size_t>(i)].substr(4);
    // name.substr(4) drops "Dir/", and "FILE" replaces "File", so each lookup uses another case.
    NodePtr child = dir->Child("FILE" + name.substr(4));
    ASSERT_NE(child, nullptr) << name;
    EXPECT_EQ(child, dir->Item(i));
    EXPECT_EQ(child->Name(), name);
  }
  // The numbers only run to 2999, so this name matches nothing.
  EXPECT_EQ(dir->Child("File3000.txt"), nullptr);
}

// Handles are made on demand; one node has one handle at a time, and a
// handle made again later shows the same node.
TEST(ZipFolderItemTest, HandlesOnTheSameNodeAreTheSameObject) {
  ZipFixture fixture;
  fixture.add("a/b/c.txt", "c").add("a/d.txt", "d");
  auto archive = openArchive(fixture);
  NodePtr root = archive->Tree(false);
  NodePtr c = descend(root, {"a", "b", "c.txt"});
  ASSERT_NE(c, nullptr);
  // Climbing twice from c.txt gives the same object as reaching a from the root.
  EXPECT_EQ(c->Parent()->Parent(), root->Item(0));
  EXPECT_EQ(c->Parent()->Parent()->Parent(), root);
  EXPECT_EQ(root->Children()[0]->Children()[0]->Item(0), c);

  // This handle is the only reference, so it dies at the end of the statement, while the node
  // behind it stays in the tree.
  std::weak_ptr<ZipFolderItem> gone = root->Child("a")->Child("d.txt");
  EXPECT_TRUE(gone.expired());
  // A handle made later still shows d.txt with its entry.
  NodePtr d = root->Child("a")->Item(1);
  EXPECT_EQ(d->RawPath(), "a/d.txt");
  EXPECT_EQ(d->Entry(), archive->Entry(2));
}

class ZipFolderItemExtractTest : public test::ScratchFolderTest {
 protected:
  FolderItem item(const std::string& relative) const { return FolderItem(path(relative)); }

  // Lists every path below relative, recursively, as relative strings sorted so comparisons don't
  // depend on directory order.
  std::vector<std::string> listing(const std::string& relative = "") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path(relative))) {
      names.push_back(entry.path().lexically_relative(path(relative)).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ZipFolderItemExtractTest, RootIntoNewFolder) {
  ZipFixture fixture;
  // "/top.txt" has an empty first component, which extracts into the destination itself, so
  // top.txt lands beside a.
  fixture.add("a/b/c.txt", "ccc").add("a/d.txt", "dd", 0).add("e/", "").add("/top.txt", "top").add("f.txt", "f");
  auto archive = openArchive(fixture);
  NodePtr root = archive->Tree(false);
  ASSERT_TRUE(root->ExtractInto(item("new"))) << root->LastErrorMessage();
  EXPECT_EQ(listing("new"), (std::vector<std::string>{"a", "a/b", "a/b/c.txt", "a/d.txt", "e", "f.txt", "top.txt"}));
  EXPECT_EQ(contents(path("new/a/b/c.txt")), "ccc");
  EXPECT_EQ(contents(path("new/a/d.txt")), "dd");
  EXPECT_EQ(contents(path("new/top.txt")), "top");

  // A single file node becomes the destination file; a folder node the folder.
  ASSERT_TRUE(descend(root, {"a", "d.txt"})->ExtractInto(item("single.txt"), {.withMacData = false}));
  EXPECT_EQ(contents(path("single.txt")), "dd");
  // Extracting folder a puts its children straight into justA.
  ASSERT_TRUE(root->Child("a")->ExtractInto(item("justA")));
  EXPECT_EQ(listing("justA"), (std::vector<std::string>{"b", "b/c.txt", "d.txt"}));
}

// A new file must not take the Mac data of a "._name" left beside it, even
// in a folder the extraction made: there the sidecar can only be a member
// it wrote, also through a "" component that lands in the same folder.
TEST_F(ZipFolderItemExtractTest, ANewFileTakesNoMacDataFromASidecarBesideIt) {
  MacMetadata typed;
  typed.type = "TEXT";
  typed.creator = "R*ch";
  ASSERT_TRUE(MacMetadataStore(path("model")).Store(typed));
  // Real sidecar bytes written by MacMetadataStore, used as the body of the "._x" members so they
  // carry the TEXT type.
  const std::string sidecar = contents(path("._model"));
  struct Case {
    const char* name;
    std::vector<std::string> members;  // the data member "d/x" comes last
    bool staleBefore;                   // "dest/d/._x" is there before the extraction
  } cases[] = {
      {"sidecar member before it", {"d/._x"}, false},
      {"sidecar member through an empty component", {"d//._x"}, false},
      {"stale sidecar in a folder that was there", {}, true},
      {"nothing beside it", {}, false},
  };
  const std::string none(4, '\0');
  for (const Case& c : cases) {
    // Each case gets its own destination, named by its index in cases.
    const std::string dest = std::string("dest-") + std::to_string(&c - cases);
    if (c.staleBefore) {
      makeFolder(dest + "/d");
      ASSERT_TRUE(MacMetadataStore(path(dest + "/d/x")).Store(typed));
    }
    ZipFixture fixture;
    // Sidecar members are added first, so they are on disk before "d/x" is written.
    for (const std::string& name : c.members) fixture.add(name, sidecar, 0);
    fixture.add("d/x", "data");
    auto archive = openArchive(fixture);
    ASSERT_TRUE(archive->Tree(false)->ExtractInto(item(dest))) << c.name;
    EXPECT_EQ(contents(path(dest + "/d/x")), "data") << c.name;
    // In every case, d/x ends up with no type or creator.
    EXPECT_EQ(item(dest + "/d/x").MacType(), none) << c.name;
    EXPECT_EQ(item(dest + "/d/x").MacCreator(), none) << c.name;
  }
}

TEST_F(ZipFolderItemExtractTest, FolderOntoExistingFileCreatesNothing) {
  ZipFixture fixture;
  fixture.add("a/b.txt", "b");
  auto archive = openArchive(fixture);
  const std::string file = makeFile("taken", "keep");
  NodePtr a = archive->Tree(false)->Child("a");
  // A folder node aimed at an existing file fails before creating anything, and the message names
  // the file's path.
  EXPECT_FALSE(a->ExtractInto(FolderItem(file)));
  EXPECT_EQ(a->LastErrorMessage(), "destination exists but is not a folder as required: " + file);
  EXPECT_EQ(contents(file), "keep");
  // The scratch folder holds only the file, so nothing was made.
  EXPECT_EQ(listing(), std::vector<std::string>{"taken"});

  // The message goes with the next successful run.
  ASSERT_TRUE(a->ExtractInto(item("free")));
  EXPECT_EQ(a->LastErrorMessage(), "");
}

TEST_F(ZipFolderItemExtractTest, FirstFailingChildStopsTheRestUnlessAskedToGoOn) {
  ZipFixture fixture;
  fixture.add("a/1.txt", "1").add("a/2.txt", "2").add("a/3.txt", "3").add("b/x.txt", "x").add("z.txt", "z");
  auto archive = openArchive(fixture);
  NodePtr root = archive->Tree(false);
  const struct {
    const char* dest;
    bool goOn;
    std::vector<std::string> extracted;
  } cases[] = {
      {"stop", false, {"a", "a/1.txt", "a/2.txt", "b"}},
      {"go on", true, {"a", "a/1.txt", "a/2.txt", "a/3.txt", "b", "z.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dest);
    // A folder where a/2.txt goes and a file where folder b goes block two points of the tree.
    makeFolder(std::string(c.dest) + "/a/2.txt");
    const std::string blocked = makeFile(std::string(c.dest) + "/b", "a file where a folder goes");
    EXPECT_FALSE(root->ExtractInto(item(c.dest), {.continueAfterFailure = c.goOn}));
    // A failure is recorded on the failing node alone; the root and a keep empty messages.
    EXPECT_EQ(root->LastErrorMessage(), "");
    EXPECT_EQ(root->Child("a")->LastErrorMessage(), "");
    EXPECT_EQ(descend(root, {"a", "2.txt"})->LastErrorMessage(),
              "Archive entry is a file but a folder exists at the destination already. Won't replace that.");
    EXPECT_EQ(root->Child("b")->LastErrorMessage(),
              c.goOn ? "destination exists but is not a folder as required: " + blocked : "");
    EXPECT_EQ(descend(root, {"b", "x.txt"})->LastErrorMessage(), "") << "below a folder that failed: not tried";
    // The listing includes the blockers themselves: "a/2.txt" is the pre-made folder and "b" the
    // pre-made file. When stopping, a/3.txt and z.txt are never written.
    EXPECT_EQ(listing(c.dest), c.extracted);
  }
}

// Member names of 64 KB nest tens of thousands of levels; "" levels all
// extract into the same folder, so nothing else bounds the depth.
TEST_F(ZipFolderItemExtractTest, DeepTreesBuildExtractAndReleaseWithoutRecursion) {
  ZipFixture fixture;
  // "x", then 30000 slashes, then "y" gives x, 29999 folders named "" and y. The second member
  // nests 30000 "a" folders above leaf.
  fixture.add("x" + std::string(30000, '/') + "y", "deep", 0).add(repeated("a/", 30000) + "leaf", "x", 0);
  auto archive = openArchive(fixture);
  NodePtr root = archive->Tree(false);
  // 1 + 29999 + 1 + 30000 + 1 = 60002 nodes, the root not counted.
  EXPECT_EQ(root->TotalItemCount(), 1 + 29999 + 1 + 30000 + 1);
  // The 4 bytes of "deep" plus the 1 byte of "x".
  EXPECT_EQ(root->TotalItemLength(), 5u);
  NodePtr x = root->Child("x");
  ASSERT_TRUE(x->ExtractInto(item("deep"))) << x->LastErrorMessage();
  // Each "" level extracts into the same folder, so y ends up directly under deep.
  EXPECT_EQ(contents(path("deep/y")), "deep");
  root.reset();
  x.reset();
  // Dropping the last references frees both 30000-deep chains. Per the test name, this release
  // must finish without recursion.
  archive.reset();
}

// A rebuilt tree leaves the old one as it was; after Close the tree stays,
// but extraction from it fails.
TEST_F(ZipFolderItemExtractTest, OldTreesStayUsableAfterARebuildAndAClose) {
  ZipFixture fixture;
  fixture.add("a/b/c.txt", "c").add("a/d.txt", "d");
  auto archive = openArchive(fixture);
  // Takes c.txt from the first tree, before the rebuild replaces it as the cached tree.
  NodePtr oldC = descend(archive->Tree(false), {"a", "b", "c.txt"});
  NodePtr rebuilt = archive->Tree(true);
  ASSERT_NE(oldC, nullptr);
  EXPECT_EQ(oldC->RawPath(), "a/b/c.txt");
  NodePtr oldA = oldC->Parent()->Parent();
  ASSERT_NE(oldA, nullptr);
  // The old tree's nodes stay distinct from the new ones, but they still look up by name and reach
  // the same entries.
  EXPECT_NE(oldA, rebuilt->Child("a"));
  EXPECT_EQ(oldA->Child("D.TXT")->Entry(), archive->Entry(2));
  EXPECT_EQ(oldA->treeRoot()->TotalItemCount(), 4);
  EXPECT_EQ(oldA->treeRoot()->Child("a"), oldA);

  // After Close, the rebuilt tree still answers length and count questions from its nodes.
  ASSERT_TRUE(archive->Close());
  NodePtr c = descend(rebuilt, {"a", "b", "c.txt"});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Length(), 1u);
  EXPECT_EQ(rebuilt->TotalItemCount(), 4);
  EXPECT_FALSE(c->ExtractInto(item("c.txt")));
  // Extraction needs the open archive, so it fails with the closed-archive message and leaves no
  // file.
  EXPECT_EQ(c->LastErrorMessage(), "Archive is closed");
  EXPECT_FALSE(exists(path("c.txt")));
}

// refusedNode is the path of names from the root to the node expected to carry the refusal
// message.
struct RefusedCase {
  const char* label;
  std::string member;
  std::vector<std::string> refusedNode;
  std::string message;
};

TEST_F(ZipFolderItemExtractTest, NamesThatWouldLeaveTheDestinationAreRefused) {
  // The NUL case uses std::string's length constructor to keep a 12-byte name with an embedded
  // NUL. Its first component is "..\0", not "..", and it is refused for the NUL.
  const std::vector<RefusedCase> cases = {
      {"dot-dot", "a/../../evil.txt", {"a", ".."}, "Refused: the path leaves the destination folder"},
      {"dot-dot at the top", "../evil.txt", {".."}, "Refused: the path leaves the destination folder"},
      {"dot-dot cut by NUL", std::string("..\0/evil.txt", 12), {std::string("..\0", 3)},
       "Refused: the path contains a NUL byte"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.label);
    ZipFixture fixture;
    fixture.add("ok.txt", "ok").add(c.member, "evil").add("later.txt", "later");
    auto archive = openArchive(fixture);
    NodePtr root = archive->Tree(false);
    const std::string box = std::string("box-") + c.label;
    makeFolder(box + "/dest");
    // Extraction stops at the refused member, so later.txt is never written.
    EXPECT_FALSE(root->ExtractInto(item(box + "/dest")));
    NodePtr refused = descend(root, c.refusedNode);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->LastErrorMessage(), c.message);
    EXPECT_EQ(root->LastErrorMessage(), "");
    const std::vector<std::string> inBox = listing(box);
    EXPECT_EQ(inBox.front(), "dest");
    // The box holds dest and dest/ok.txt, plus dest/a when the refused node sits below a, which is
    // created before its ".." child is refused.
    EXPECT_EQ(inBox.size(), c.refusedNode.size() == 2 ? 3u : 2u);  // dest, dest/ok.txt and perhaps dest/a
    EXPECT_FALSE(exists(path("evil.txt")));
  }
}

TEST_F(ZipFolderItemExtractTest, LinksInsideTheDestinationAreNotFollowed) {
  ZipFixture fixture;
  fixture.add("a/x.txt", "x");
  auto archive = openArchive(fixture);
  NodePtr root = archive->Tree(false);

  makeFolder("outside");
  makeFolder("dest");
  // dest/a is a link to outside, standing where folder a would be made.
  std::filesystem::create_directory_symlink(path("outside"), path("dest/a"));
  EXPECT_FALSE(root->ExtractInto(item("dest")));
  // The link is refused at node a, and nothing is written through it.
  EXPECT_EQ(root->Child("a")->LastErrorMessage(), "Refused: the path passes through a symbolic link");
  EXPECT_TRUE(listing("outside").empty());

  // The destination the caller names may itself be a link.
  makeFolder("real");
  std::filesystem::create_directory_symlink(path("real"), path("viaLink"));
  // The named destination itself may be a link, and extraction through it is accepted.
  ASSERT_TRUE(root->ExtractInto(item("viaLink"))) << root->LastErrorMessage();
  EXPECT_EQ(contents(path("real/a/x.txt")), "x");
}

}  // namespace
}  // namespace velmar
