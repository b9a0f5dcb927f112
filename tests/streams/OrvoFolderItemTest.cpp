// Tests of OrvoFolderItem: the lstat cache, permissions, links, deletion and name comparison.
#include "streams/OrvoFolderItem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "streams/StreamTestSupport.h"

namespace velmar {
namespace {

using OrvoFolderItemTest = test::TempFolderTest;

// Uses lstat, so for a link it yields the link's own mode and not its target's. A failed call
// marks the test failed but still returns the zeroed mode.
std::uint32_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

// UnixPath gives back the path the item was made from, whether or not the item or its parents
// exist. A default-made item gives an empty path.
TEST_F(OrvoFolderItemTest, UnixPathOfExistingAndMissingItems) {
  makeFile("file", "x");
  struct Case {
    std::string relative;
    std::string expected;  // relative to the temp folder
  } cases[] = {
      {"file", "file"},
      {"new", "new"},
      {"a/b/c", "a/b/c"},  // parent and grandparent missing too
  };
  for (const Case& c : cases) {
    OrvoFolderItem item(path(c.relative));
    EXPECT_EQ(item.UnixPath(), path(c.expected)) << c.relative;
  }
  EXPECT_EQ(OrvoFolderItem().UnixPath(), "");
  EXPECT_EQ(OrvoFolderItem::NativePath(FolderItem(path("a/b"))), path("a/b"));
}

TEST_F(OrvoFolderItemTest, FailedLstatLeavesErrnoAndStaysStale) {
  makeFile("file", "x");
  struct Case {
    std::string relative;
    int errnoValue;
  } cases[] = {{"missing", ENOENT}, {"file/below", ENOTDIR}};
  for (const Case& c : cases) {
    OrvoFolderItem item(path(c.relative));
    // update() runs lstat. The test expects the errno of the failure: ENOENT for a missing name,
    // and ENOTDIR when a regular file stands where a folder is needed.
    item.update();
    EXPECT_EQ(item.LastErrorCode(), c.errnoValue) << c.relative;
    EXPECT_FALSE(item.Exists()) << c.relative;
  }

  // Stale after the failure: the item is seen once it appears.
  OrvoFolderItem later(path("later"));
  EXPECT_FALSE(later.Exists());
  makeFile("later", "x");
  // After the earlier false answer, Exists() must reach the file system again. The successful read
  // also resets LastErrorCode to 0.
  EXPECT_TRUE(later.Exists());
  EXPECT_EQ(later.LastErrorCode(), 0);
  EXPECT_EQ(later.UnixStatMode() & S_IFMT, S_IFREG);
}

TEST_F(OrvoFolderItemTest, SetUnixPermissionsKeepsTwelveBits) {
  const std::string file = makeFile("file", "x");
  struct Case {
    std::uint16_t given;
    std::uint16_t expected;
  } cases[] = {{010755, 0755}, {04711, 04711}, {0600, 0600}};
  for (const Case& c : cases) {
    OrvoFolderItem item(file);
    item.SetUnixPermissions(c.given);
    EXPECT_EQ(item.LastErrorCode(), 0);
    EXPECT_EQ(modeOf(file) & 07777, c.expected) << std::oct << c.given;
    EXPECT_EQ(item.UnixPermissions(), c.expected) << "cache refreshed after the change";
  }
}

TEST_F(OrvoFolderItemTest, SetUnixPermissionsOnALinkLeavesTheTarget) {
  const std::string target = makeFile("target", "x");
  // The target starts at 0640, so an unchanged target can be told apart from one that took the
  // 0777 meant for the link.
  chmod(target.c_str(), 0640);
  ASSERT_EQ(symlink("target", path("link").c_str()), 0);

  OrvoFolderItem link(path("link"));
  // The test expects no recorded error even though the target keeps its mode.
  link.SetUnixPermissions(0777);
  EXPECT_EQ(link.LastErrorCode(), 0);
  EXPECT_EQ(modeOf(target) & 07777, 0640u);

  // A plain file still changes after a link made lchmod count as absent.
  OrvoFolderItem file(target);
  file.SetUnixPermissions(0604);
  EXPECT_EQ(modeOf(target) & 07777, 0604u);
}

TEST_F(OrvoFolderItemTest, SetUnixPermissionsOnAMissingItemRecordsErrno) {
  OrvoFolderItem item(path("missing"));
  item.SetUnixPermissions(0644);
  EXPECT_EQ(item.LastErrorCode(), ENOENT);
}

TEST_F(OrvoFolderItemTest, CreateSymlinkStoresTheTargetVerbatim) {
  OrvoFolderItem link(path("link"));
  // The target does not exist, yet the link is made and holds the text exactly, relative form
  // included.
  link.CreateSymlink("../elsewhere/x");
  EXPECT_EQ(link.LastErrorCode(), 0);
  EXPECT_EQ(std::filesystem::read_symlink(path("link")).string(), "../elsewhere/x");
  // The item's cached state shows the new link right after the call.
  EXPECT_TRUE(link.IsSymlink());
  EXPECT_EQ(link.UnixStatMode() & S_IFMT, S_IFLNK);
}

TEST_F(OrvoFolderItemTest, CreateSymlinkOverAnExistingItemFails) {
  makeFile("taken", "x");
  OrvoFolderItem item(path("taken"));
  // Fails with EEXIST and leaves the existing file and its contents as they were.
  item.CreateSymlink("somewhere");
  EXPECT_EQ(item.LastErrorCode(), EEXIST);
  EXPECT_FALSE(item.IsSymlink());
  EXPECT_EQ(contents(path("taken")), "x");
}

TEST_F(OrvoFolderItemTest, DeleteOfALinkLeavesItsTarget) {
  makeFile("target", "kept");
  ASSERT_EQ(symlink(path("target").c_str(), path("link").c_str()), 0);
  OrvoFolderItem link(path("link"));
  // Removes the link itself. The target named by the absolute link text keeps its contents, and
  // the item then reports that it no longer exists.
  link.Delete();
  EXPECT_FALSE(std::filesystem::is_symlink(path("link")));
  EXPECT_EQ(contents(path("target")), "kept");
  EXPECT_FALSE(link.Exists());

  OrvoFolderItem file(path("target"));
  file.Delete();
  EXPECT_FALSE(std::filesystem::exists(path("target")));
}

TEST_F(OrvoFolderItemTest, LinkToAFolderIsASymlinkAndNoAlias) {
  std::filesystem::create_directory(path("folder"));
  ASSERT_EQ(symlink("folder", path("link").c_str()), 0);
  OrvoFolderItem link(path("link"));
  EXPECT_TRUE(link.IsSymlink());
  // A symbolic link to a folder is not counted as a Mac alias.
  EXPECT_FALSE(link.IsMacAlias());
  OrvoFolderItem folder(path("folder"));
  EXPECT_FALSE(folder.IsSymlink());
  EXPECT_EQ(folder.UnixStatMode() & S_IFMT, S_IFDIR);
}

TEST_F(OrvoFolderItemTest, CopyKeepsTheCacheAndUpdateFromSharesIt) {
  makeFile("file", "x");
  OrvoFolderItem item(path("file"));
  ASSERT_FALSE(item.IsSymlink());  // fresh now
  // The copy takes the cached state along with the path.
  const OrvoFolderItem copy(item);
  std::filesystem::remove(path("file"));
  // The file is replaced by a link under the same name, so only a new lstat would see the change.
  ASSERT_EQ(symlink("elsewhere", path("file").c_str()), 0);
  EXPECT_FALSE(copy.IsSymlink()) << "a fresh cache is not read again";

  OrvoFolderItem other(path("file"));
  ASSERT_TRUE(other.IsSymlink());
  // The item's own cache was fresh and said no link, so its new answer comes from the state taken
  // over from other.
  item.updateFrom(other);
  EXPECT_TRUE(item.IsSymlink());
}

TEST_F(OrvoFolderItemTest, SameFolderItemComparesParentAndNameWithoutCase) {
  std::filesystem::create_directory(path("one"));
  std::filesystem::create_directory(path("two"));
  for (const char* name : {"one/read.me", "one/READ.ME", "one/\xC3\x84rger", "one/\xC3\xA4rger",
                           "one/other", "two/read.me"}) {
    makeFile(name, "x");
  }
  // alias names the folder one by a relative link, so alias/read.me reaches the same file through
  // another parent path.
  ASSERT_EQ(symlink("one", path("alias").c_str()), 0);
  struct Case {
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {"one/read.me", "one/READ.ME", true},
      {"one/\xC3\x84rger", "one/\xC3\xA4rger", true},  // Ä and ä
      {"one/read.me", "alias/read.me", true},         // one folder reached two ways
      {"one/read.me", "one/other", false},
      {"one/read.me", "two/read.me", false},
      {"one/read.me", "one/Read.Me.missing", false},
      {"one/missing", "one/MISSING", false},
  };
  // Existing files match when their names differ only in letter case, non-ASCII letters included,
  // or when their parent is one folder reached two ways. Two missing items that differ only in
  // case do not match.
  for (const Case& c : cases) {
    EXPECT_EQ(OrvoFolderItem::SameFolderItem(FolderItem(path(c.a)), FolderItem(path(c.b))), c.same)
        << c.a << " vs " << c.b;
  }
  const FolderItem missing(path("missing"));
  // Passing one object twice matches even though nothing exists at that path.
  EXPECT_TRUE(OrvoFolderItem::SameFolderItem(missing, missing)) << "the same object";
}

TEST_F(OrvoFolderItemTest, FileSystemReferenceOnlyForExistingItems) {
  makeFile("file", "x");
  // For an existing file, the reference turns back into the same path.
  EXPECT_EQ(OrvoFolderItem::FSRefMakePath(OrvoFolderItem::FSRefOfFolderItem(FolderItem(path("file")))),
            path("file"));
  EXPECT_FALSE(OrvoFolderItem::FSRefOfFolderItem(FolderItem(path("missing"))));
  // An empty reference turns into an empty path.
  EXPECT_EQ(OrvoFolderItem::FSRefMakePath(std::nullopt), "");
}

}  // namespace
}  // namespace velmar
