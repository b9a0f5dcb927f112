// Tests of FolderItem: paths, links, listing, deletion, copying, lock, dates, visibility and Mac type.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "support/FolderItemTestSupport.h"
#include "platform/MacMetadataStore.h"

namespace velmar {
namespace {

// Fixture helpers on top of the scratch folder: item wraps a path under the root, rawListing reads
// the folder straight from the system for comparison, and listedNames walks FolderItem's own
// listing.
class FolderItemTest : public test::ScratchFolderTest {
 protected:
  FolderItem item(const std::string& relative) const { return FolderItem(path(relative)); }

  // Names of a folder in readdir order, straight from the system.
  static std::vector<std::string> rawListing(const std::string& folder) {
    std::vector<std::string> names;
    // readdir promises no order, so tests build their expected listings from this rather than
    // writing out a fixed order.
    DIR* dir = ::opendir(folder.c_str());
    while (const dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      // readdir also reports the "." and ".." entries, and FolderItem's listing is expected to
      // leave them out.
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
  }

  // Item is indexed from 1 to Count inclusive; index 0 and Count + 1 give a null item, as the
  // listing test checks.
  static std::vector<std::string> listedNames(const FolderItem& folder) {
    std::vector<std::string> names;
    // Count is read once before the loop, and Item then reads the snapshot that this call took.
    for (std::uint32_t i = 1, count = folder.Count(); i <= count; ++i)
      names.push_back(folder.Item(i).Name());
    return names;
  }
};

// Repeated slashes collapse, "." segments drop and ".." resolves by text alone, so "/../.." stops
// at "/"; a relative or empty path gives an item whose AbsolutePath is empty.
TEST(FolderItemPathTest, FromAbsolutePathNormalises) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"/a/b/../c/./d/", "/a/c/d"},
      {"//a///b", "/a/b"},
      {"/../..", "/"},
      {"/", "/"},
      {"relative/x", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    // Streaming the input path labels whichever case fails.
    EXPECT_EQ(FolderItem::FromAbsolutePath(c.path).AbsolutePath(), c.expected) << c.path;
  }
}

TEST(FolderItemPathTest, NameParentAndChildNames) {
  FolderItem item = FolderItem::FromAbsolutePath("/usr/share/doc");
  EXPECT_EQ(item.Name(), "doc");
  EXPECT_EQ(item.Parent().AbsolutePath(), "/usr/share");
  EXPECT_EQ(FolderItem("/usr").Parent().AbsolutePath(), "/");
  // The root has no parent and an empty name, but it still makes children: "/" plus "etc" gives
  // "/etc".
  EXPECT_TRUE(FolderItem("/").Parent().IsNull());
  EXPECT_EQ(FolderItem("/").Name(), "");
  EXPECT_EQ(FolderItem("/").TrueChild("etc").AbsolutePath(), "/etc");
  // Both child lookups refuse an empty name, ".", ".." and any name containing a slash, and give a
  // null item.
  for (const char* bad : {"", ".", "..", "a/b"}) {
    EXPECT_TRUE(item.TrueChild(bad).IsNull()) << bad;
    EXPECT_TRUE(item.Child(bad).IsNull()) << bad;
  }
  // A default FolderItem is null, and so is any child taken from it.
  EXPECT_TRUE(FolderItem().TrueChild("x").IsNull());
}

// Child resolves relative, absolute and chained links to the real target path, while TrueChild
// keeps the link's own path.
TEST_F(FolderItemTest, ChildFollowsLinksAndTrueChildDoesNot) {
  makeFolder("target");
  makeFolder("sub");
  std::filesystem::create_directory_symlink("target", path("relative"));
  std::filesystem::create_directory_symlink(path("target"), path("absolute"));
  std::filesystem::create_symlink("relative", path("chain"));
  // The link text "../target" is taken relative to sub, the folder holding the link, so it lands
  // on the root's target.
  std::filesystem::create_symlink("../target", path("sub/up"));
  std::filesystem::create_symlink("missing", path("dangling"));
  FolderItem root(mRoot);

  for (const char* link : {"relative", "absolute", "chain"}) {
    FolderItem child = root.Child(link);
    EXPECT_EQ(child.AbsolutePath(), path("target")) << link;
    EXPECT_TRUE(child.IsFolder()) << link;
    EXPECT_FALSE(child.IsSymlink()) << link;
    FolderItem trueChild = root.TrueChild(link);
    EXPECT_EQ(trueChild.AbsolutePath(), path(link));
    EXPECT_TRUE(trueChild.IsSymlink()) << link;
    // IsSymlink looks at the entry itself, while IsFolder looks at what the link points to.
    EXPECT_TRUE(trueChild.IsFolder()) << link << ": IsFolder follows the link";
  }
  EXPECT_EQ(item("sub").Child("up").AbsolutePath(), path("target"));
  // A dangling link still resolves to the path it names, which does not exist; TrueChild stays on
  // the link, which does exist, so Exists does not follow the last link.
  EXPECT_EQ(root.Child("dangling").AbsolutePath(), path("missing"));
  EXPECT_FALSE(root.Child("dangling").Exists());
  EXPECT_TRUE(root.TrueChild("dangling").Exists());
}

// A "._" sidecar is hidden only while its item exists: "._b" and "._folder" vanish, but "._orphan"
// has no item and is listed like any other file.
TEST_F(FolderItemTest, ListingKeepsSystemOrderAndHidesSidecarsOfPresentItems) {
  for (const char* name : {"a", "b", "._b", "._orphan", "c.txt"}) makeFile(name);
  makeFolder("folder");
  makeFile("._folder");
  FolderItem folder(mRoot);

  std::vector<std::string> expected;
  // Building the expected list from the raw order checks that FolderItem keeps the system's order
  // rather than sorting.
  for (const std::string& name : rawListing(mRoot)) {
    if (name != "._b" && name != "._folder") expected.push_back(name);
  }
  EXPECT_EQ(listedNames(folder), expected);
  // This guards the filter above: it must have removed exactly the two sidecars of present items.
  EXPECT_EQ(expected.size(), 5u) << "a, b, ._orphan, c.txt and folder";
  EXPECT_TRUE(folder.Item(0).IsNull());
  EXPECT_TRUE(folder.Item(6).IsNull());
}

// Count takes the snapshot that Item reads, so a file created afterwards stays out of Item's view
// until Count runs again.
TEST_F(FolderItemTest, ItemReusesTheSnapshotOfCount) {
  makeFile("first");
  FolderItem folder(mRoot);
  ASSERT_EQ(folder.Count(), 1u);
  makeFile("second");
  EXPECT_EQ(folder.Item(1).Name(), "first");
  EXPECT_TRUE(folder.Item(2).IsNull()) << "the snapshot predates the new file";
  EXPECT_EQ(folder.Count(), 2u);
  EXPECT_FALSE(folder.Item(2).IsNull());
}

// Listing does not resolve links: the entry named "link" comes back as the link itself.
TEST_F(FolderItemTest, ItemGivesALinkAsItself) {
  makeFolder("target");
  std::filesystem::create_directory_symlink("target", path("link"));
  FolderItem folder(mRoot);
  for (std::uint32_t i = 1; i <= folder.Count(); ++i) {
    if (folder.Item(i).Name() == "link") {
      EXPECT_TRUE(folder.Item(i).IsSymlink());
    }
  }
}

// Delete removes a file, a link or an empty folder, together with the item's "._" sidecar.
TEST_F(FolderItemTest, DeleteRemovesTheItemAndItsSidecar) {
  makeFile("file");
  makeFile("._file");
  makeFile("target", "kept");
  std::filesystem::create_symlink("target", path("link"));
  makeFolder("empty");

  for (const char* name : {"file", "link", "empty"}) {
    FolderItem victim = item(name);
    victim.Delete();
    // A successful call resets LastErrorCode to 0.
    EXPECT_EQ(victim.LastErrorCode(), 0) << name;
    EXPECT_FALSE(exists(path(name))) << name;
  }
  EXPECT_FALSE(exists(path("._file")));
  EXPECT_EQ(contents(path("target")), "kept") << "deleting a link leaves its target";
}

// A failed system call leaves its errno in LastErrorCode: ENOTEMPTY for a folder with contents,
// which Delete does not empty, and ENOENT for a missing item.
TEST_F(FolderItemTest, FailedSystemCallsLeaveErrno) {
  makeFolder("full");
  makeFile("full/inside");
  FolderItem full = item("full");
  full.Delete();
  EXPECT_EQ(full.LastErrorCode(), ENOTEMPTY);
  EXPECT_TRUE(exists(path("full/inside")));

  FolderItem missing = item("missing");
  missing.Delete();
  EXPECT_EQ(missing.LastErrorCode(), ENOENT);
  EXPECT_FALSE(missing.SetModificationDate(0));
  EXPECT_EQ(missing.LastErrorCode(), ENOENT);
  // A missing item has no modification date, so the optional is empty rather than 0.
  EXPECT_FALSE(missing.ModificationDate().has_value());

  // CreateAsFolder makes one level only: with the parent missing it fails with ENOENT. It succeeds
  // on a folder that already exists, but fails with EEXIST on a file.
  FolderItem nested = item("missing/child");
  EXPECT_FALSE(nested.CreateAsFolder());
  EXPECT_EQ(nested.LastErrorCode(), ENOENT);
  EXPECT_TRUE(nested.Parent().CreateAsFolder());
  EXPECT_TRUE(nested.CreateAsFolder());
  EXPECT_TRUE(nested.CreateAsFolder()) << "an existing folder is fine";
  EXPECT_EQ(nested.LastErrorCode(), 0);
  FolderItem file(makeFile("file"));
  EXPECT_FALSE(file.CreateAsFolder());
  EXPECT_EQ(file.LastErrorCode(), EEXIST);
}

// Length counts the bytes of a file; folders and missing items give 0.
TEST_F(FolderItemTest, LengthOfFilesFoldersAndMissingItems) {
  EXPECT_EQ(FolderItem(makeFile("five", "12345")).Length(), 5u);
  EXPECT_EQ(FolderItem(makeFolder("folder")).Length(), 0u);
  EXPECT_EQ(item("missing").Length(), 0u);
}

// The folder is copied into dest as dest/app. The copy carries the file contents, the sidecars
// holding type and Finder flags, links as links with the same relative text, and the modification
// dates of both files and folders.
TEST_F(FolderItemTest, CopiesAFolderTreeWithSidecarsLinksAndDates) {
  makeFolder("app/sub");
  makeFile("app/doc", "document");
  makeFile("app/sub/deep", "deep bytes");
  std::filesystem::create_symlink("doc", path("app/link"));
  ASSERT_TRUE(item("app/doc").SetMacType("TEXT"));
  // The flags of app itself live in "._app" beside it, so the copy must also write "dest/._app"
  // with identical bytes.
  ASSERT_TRUE(item("app").SetFinderFlags(0x0400));
  ASSERT_TRUE(item("app/doc").SetModificationDate(1'000'000'000));
  // Writing deep into the copied sub changes the folder's mtime, so this date only survives if the
  // copy sets folder dates after filling them.
  ASSERT_TRUE(item("app/sub").SetModificationDate(1'100'000'000));
  makeFolder("dest");

  FolderItem app = item("app");
  app.CopyFileTo(item("dest"));
  ASSERT_EQ(app.LastErrorCode(), 0);

  EXPECT_EQ(contents(path("dest/app/doc")), "document");
  EXPECT_EQ(contents(path("dest/app/sub/deep")), "deep bytes");
  EXPECT_EQ(item("dest/app/doc").MacType(), "TEXT");
  EXPECT_EQ(item("dest/app").FinderFlags(), 0x0400);
  EXPECT_EQ(contents(path("dest/._app")), contents(path("._app")));
  EXPECT_TRUE(item("dest/app/link").IsSymlink());
  EXPECT_EQ(std::filesystem::read_symlink(path("dest/app/link")), "doc");
  EXPECT_EQ(item("dest/app/doc").ModificationDate(), 1'000'000'000);
  EXPECT_EQ(item("dest/app/sub").ModificationDate(), 1'100'000'000);
  EXPECT_EQ(item("dest/app").Count(), 3u) << "doc, link, sub; no leftover temporary files";
}

// Copying over an existing file replaces all of it: the longer old contents are gone. The old
// sidecar is also removed, because the source has no metadata.
TEST_F(FolderItemTest, CopyReplacesAFileAndItsMetadata) {
  makeFolder("dest");
  makeFile("dest/file", "old contents that are longer");
  ASSERT_TRUE(item("dest/file").SetMacCreator("OLD!"));
  FolderItem source(makeFile("file", "new"));

  source.CopyFileTo(item("dest"));
  EXPECT_EQ(source.LastErrorCode(), 0);
  EXPECT_EQ(contents(path("dest/file")), "new");
  EXPECT_FALSE(exists(path("dest/._file"))) << "the source has no metadata";
}

// CopyFileTo reports its own kCopy codes rather than errno, including when the destination is a
// file and not a folder.
TEST_F(FolderItemTest, CopyFailuresGiveCopyCodes) {
  makeFolder("source/inner");
  makeFile("source/inner/file");
  makeFile("plain");
  makeFolder("locked");
  lock(path("locked"));

  struct Case {
    const char* name;
    std::string source;
    std::string destination;
    int code;
  };
  const Case cases[] = {
      {"missing source", "absent", "source", FolderItem::kCopySourceMissing},
      {"missing destination", "plain", "absent", FolderItem::kCopyDestinationMissing},
      {"destination is a file", "plain", "plain", FolderItem::kCopyDestinationMissing},
      {"locked destination", "plain", "locked", FolderItem::kCopyAccessDenied},
      {"locked destination, folder", "source", "locked", FolderItem::kCopyAccessDenied},
      {"folder into itself", "source", "source/inner", FolderItem::kCopyFailed},
  };
  // A fresh FolderItem is used for each case, so LastErrorCode reflects only that case's copy.
  for (const Case& c : cases) {
    FolderItem source = item(c.source);
    source.CopyFileTo(item(c.destination));
    EXPECT_EQ(source.LastErrorCode(), c.code) << c.name;
  }
  // Neither failed copy into the locked folder left anything behind in it, not even part of a
  // file.
  EXPECT_TRUE(std::filesystem::is_empty(path("locked")));
}

// SetLocked(true) makes the item read as locked and not writeable. Delete and metadata writes then
// fail with EPERM, and no sidecar gets created.
TEST_F(FolderItemTest, LockedIsTheImmutableFlag) {
  FolderItem file(makeFile("file"));
  EXPECT_FALSE(file.Locked());
  EXPECT_TRUE(file.IsWriteable());

  ASSERT_TRUE(file.SetLocked(true));
  EXPECT_TRUE(test::immutableFlag(file.AbsolutePath()));
  EXPECT_TRUE(file.Locked());
  EXPECT_FALSE(file.IsWriteable());
  file.Delete();
  EXPECT_EQ(file.LastErrorCode(), EPERM);
  EXPECT_FALSE(file.SetMacType("TEXT")) << "a locked item keeps its metadata";
  EXPECT_EQ(file.LastErrorCode(), EPERM);
  EXPECT_FALSE(exists(path("._file")));

  ASSERT_TRUE(file.SetLocked(false));
  EXPECT_FALSE(test::immutableFlag(file.AbsolutePath()));
  EXPECT_TRUE(file.IsWriteable());

  // A missing item can't be locked, fails with ENOENT, and counts as not writeable.
  FolderItem missing = item("missing");
  EXPECT_FALSE(missing.SetLocked(true));
  EXPECT_EQ(missing.LastErrorCode(), ENOENT);
  EXPECT_FALSE(missing.IsWriteable());
}

// Dates are whole seconds since the Unix epoch, and ModificationDate matches the st_mtime that
// stat reports.
TEST_F(FolderItemTest, Dates) {
  std::time_t before = std::time(nullptr);
  FolderItem file(makeFile("file"));
  std::time_t after = std::time(nullptr);

  std::optional<std::int64_t> created = file.CreationDate();
  if (created) {  // only where the file system records birth times
    // One second of slack on each side covers time() and file system timestamps falling on
    // different sides of a second.
    EXPECT_GE(*created, before - 1);
    EXPECT_LE(*created, after + 1);
  }
  // Setting the creation date is expected to fail here.
  EXPECT_FALSE(file.SetCreationDate(0));

  ASSERT_TRUE(file.SetModificationDate(1'234'567'890));
  EXPECT_EQ(file.ModificationDate(), 1'234'567'890);
  struct stat st;
  ASSERT_EQ(::stat(file.AbsolutePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1'234'567'890);
}

// An item is invisible if its name starts with a dot, or if its Finder flags hold 0x4000. That
// flag needs a sidecar, and clearing it removes the sidecar again, since nothing is left to keep.
TEST_F(FolderItemTest, VisibilityFromTheNameAndTheInvisibleFlag) {
  FolderItem dotted(makeFile(".hidden"));
  EXPECT_FALSE(dotted.Visible());
  FolderItem file(makeFile("file"));
  EXPECT_TRUE(file.Visible());

  ASSERT_TRUE(file.SetVisible(false));
  EXPECT_FALSE(file.Visible());
  EXPECT_EQ(file.FinderFlags(), 0x4000);
  EXPECT_TRUE(exists(path("._file")));

  ASSERT_TRUE(file.SetVisible(true));
  EXPECT_TRUE(file.Visible());
  EXPECT_FALSE(exists(path("._file"))) << "nothing left to keep";
}

// Type and creator read as four NUL bytes when unset, and storing that value creates no sidecar. A
// longer creator is cut to its first four bytes: "VLMRextra" becomes "VLMR".
TEST_F(FolderItemTest, MacTypeAndCreator) {
  FolderItem file(makeFile("file"));
  EXPECT_EQ(file.MacType(), std::string(4, '\0'));
  EXPECT_EQ(file.MacCreator(), std::string(4, '\0'));

  ASSERT_TRUE(file.SetMacType(std::string(4, '\0')));
  EXPECT_FALSE(exists(path("._file"))) << "zero type and creator are no metadata";

  ASSERT_TRUE(file.SetMacType("APPL"));
  ASSERT_TRUE(file.SetMacCreator("VLMRextra"));
  ASSERT_TRUE(file.SetExtendedFinderFlags(0x0180));
  EXPECT_EQ(file.MacType(), "APPL");
  EXPECT_EQ(file.MacCreator(), "VLMR");
  EXPECT_EQ(file.ExtendedFinderFlags(), 0x0180);

  // Setting type and creator together replaces just those two fields; the extended flags set
  // earlier stay.
  ASSERT_TRUE(file.SetMacTypeAndCreator("TEXT", "ttxt"));
  EXPECT_EQ(file.MacType(), "TEXT");
  EXPECT_EQ(file.MacCreator(), "ttxt");
  EXPECT_EQ(file.ExtendedFinderFlags(), 0x0180) << "the rest of the Mac data stays";

  // Setters on a missing item fail without creating a stray sidecar.
  EXPECT_FALSE(item("missing").SetMacType("TEXT"));
  EXPECT_FALSE(item("missing").SetMacTypeAndCreator("TEXT", "ttxt"));
  EXPECT_FALSE(exists(path("._missing")));
}

// Rename refuses a name that is taken (EEXIST) or that contains a slash. On success the item's
// path follows the new name and its sidecar moves too, replacing a stale "._new".
TEST_F(FolderItemTest, RenameTakesTheSidecarAlong) {
  FolderItem file(makeFile("old", "bytes"));
  ASSERT_TRUE(file.SetMacType("TEXT"));
  makeFile("._new", "a stale sidecar");
  makeFile("taken");

  EXPECT_FALSE(file.Rename("taken"));
  EXPECT_EQ(file.LastErrorCode(), EEXIST);
  EXPECT_EQ(file.Rename("a/b"), false);

  ASSERT_TRUE(file.Rename("new"));
  EXPECT_EQ(file.AbsolutePath(), path("new"));
  EXPECT_EQ(contents(path("new")), "bytes");
  EXPECT_EQ(file.MacType(), "TEXT");
  EXPECT_FALSE(exists(path("old")));
  EXPECT_FALSE(exists(path("._old")));

  // When the renamed item has no metadata, a stale sidecar already sitting under the new name is
  // removed.
  FolderItem plain(makeFile("plain"));
  makeFile("._renamed", "a stale sidecar");
  ASSERT_TRUE(plain.Rename("renamed"));
  EXPECT_FALSE(exists(path("._renamed"))) << "the renamed item has no metadata";
}

}  // namespace
}  // namespace velmar
