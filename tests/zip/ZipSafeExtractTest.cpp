// Tests that extraction stays inside its destination: climbing paths and links refused, inside ones extracted.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "support/FolderItemTestSupport.h"
#include "support/ZipArchiveTestSupport.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"
#include "zip/ZipExtraField.h"
#include "zip/ZipExtractTestSupport.h"
#include "zip/ZipFolderItem.h"

namespace velmar {
namespace {

namespace fs = std::filesystem;
namespace fx = velmar::testing;
using fx::FixtureMember;

// ErrorMessage gives these exact texts for each kind of refusal, and the expectations compare
// whole strings.
constexpr const char* kLeaves = "Refused: the path leaves the destination folder";
constexpr const char* kThroughLink = "Refused: the path passes through a symbolic link";
constexpr const char* kFolderIsLink = "Refused: the destination folder is a symbolic link";
constexpr const char* kLinkOutside = "Refused: the link target lies outside the destination folder";

FixtureMember file(const std::string& name, const std::string& data = "payload") {
  FixtureMember m;
  m.name = name;
  m.data = data;
  return m;
}

// A link member is stored uncompressed, and its data is the link target. The Unix mode 0120777
// carries the symbolic-link file type.
FixtureMember link(const std::string& name, const std::string& target) {
  FixtureMember m = file(name, target);
  m.method = 0;
  m.externalAttributes = fx::unixMode(0120777);
  return m;
}

// What one member's extraction should give: "" for success, else the message.
struct Expect {
  FixtureMember member;
  std::string message;
};

// Everything below a folder as path -> kind and content (link targets for
// links, which are never followed).
std::map<std::string, std::string> snapshot(const std::string& folder, const std::string& skip) {
  std::map<std::string, std::string> items;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string path = it->path().string();
    if (path == skip) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_symlink()) {
      items[path] = "link " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      items[path] = "folder";
    } else {
      std::ifstream in(path, std::ios::binary);
      items[path] = "file " + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return items;
}

// Extraction below <scratch>/dest, beside <scratch>/outside which holds a
// secret file; nothing outside dest may change.
class ZipSafeExtractTest : public velmar::test::ScratchFolderTest {
 protected:
  // Every test starts with an empty dest beside outside/secret. Any write that escapes dest would
  // show up there.
  void SetUp() override {
    ScratchFolderTest::SetUp();
    mDest = makeFolder("dest");
    makeFolder("outside");
    makeFile("outside/secret", "secret");
  }

  // Extracts the members in order below root (dest unless given) and checks
  // each result, then that nothing outside dest changed.
  void extractAll(const std::vector<Expect>& expects, const std::string& root = {}) {
    // The snapshot covers the whole scratch folder except dest.
    const auto before = snapshot(mRoot, mDest);
    fx::ZipFixture fixture;
    for (const Expect& e : expects) fixture.add(e.member);
    // archive.entry(i) is 0-based, in the order the members were added, so it lines up with
    // expects[i].
    fx::LoadedArchive archive = fx::loadArchive(fixture);
    const FolderItem rootItem(root.empty() ? mDest : root);
    for (std::size_t i = 0; i < expects.size(); ++i) {
      ZipEntry& entry = archive.entry(i);
      // Mac data and executable marking are off, so only member data, folders and links are
      // written.
      const bool ok = entry.ExtractBelow(rootItem, {.withMacData = false, .markExecutables = false});
      const std::string& name = expects[i].member.name;
      EXPECT_EQ(ok, expects[i].message.empty()) << name << ": " << entry.ErrorMessage();
      if (!ok) {
        EXPECT_EQ(entry.ErrorMessage(), expects[i].message) << name;
      }
    }
    // This runs once, after all members, so a change made by any one of them is caught.
    EXPECT_EQ(snapshot(mRoot, mDest), before) << "something outside the destination changed";
  }

  std::string dest(const std::string& relative) const { return mDest + "/" + relative; }

  std::string mDest;
};

// Each path is resolved lexically against the destination before anything is written.
// "a/../../evil" climbs one level above dest, and so does a link member's own path.
TEST_F(ZipSafeExtractTest, PathsThatClimbOutAreRefused) {
  extractAll({
      {file("../evil"), kLeaves},
      {file("a/../../evil"), kLeaves},
      {file("x/y/../../../evil"), kLeaves},
      {link("../evil-link", "anything"), kLeaves},
  });
  // The refusal comes before any parent folder is created, so "a" and "x" never appear.
  EXPECT_FALSE(exists(dest("a"))) << "a refused member creates no folders";
  EXPECT_FALSE(exists(dest("x")));
}

// A leading "/" is taken relative to the destination. "a/../b" resolves to "b" without creating
// "a". "./", "//" and "/./" collapse, so "./c//d/./e" lands at c/d/e.
TEST_F(ZipSafeExtractTest, PathsThatStayInsideAreExtracted) {
  extractAll({
      {file("/etc/passwd-like"), ""},
      {file("a/../b"), ""},
      {file("./c//d/./e"), ""},
  });
  EXPECT_EQ(contents(dest("etc/passwd-like")), "payload");
  EXPECT_EQ(contents(dest("b")), "payload");
  EXPECT_FALSE(exists(dest("a")));
  EXPECT_EQ(contents(dest("c/d/e")), "payload");
}

TEST_F(ZipSafeExtractTest, NoWritingThroughLinks) {
  // These links are made inside dest before extraction: "pre" and "g" point at the outside folder,
  // "f" at the secret file, and "h" at a missing outside path.
  fs::create_symlink(path("outside"), dest("pre"));
  fs::create_symlink(path("outside/secret"), dest("f"));
  fs::create_symlink(path("outside"), dest("g"));
  fs::create_symlink(path("outside/missing"), dest("h"));
  // The member link "l" is extracted first. The next member shows that a link made by the same
  // extraction is not written through either. Files named "f" and "h" replace the links in their
  // place rather than being written at the targets; the outside snapshot confirms the secret is
  // untouched.
  extractAll({
      {link("l", "sub"), ""},
      {file("l/x"), kThroughLink},
      {file("pre/secret"), kThroughLink},
      {file("pre/new/deeper"), kThroughLink},
      {file("f", "new file"), ""},
      {file("g/"), kFolderIsLink},
      {file("h", "not at the dangling target"), ""},
  });
  EXPECT_EQ(fs::read_symlink(dest("l")).string(), "sub");
  // The link "l" points at "sub", which was never created.
  EXPECT_FALSE(exists(dest("sub")));
  EXPECT_FALSE(fs::is_symlink(dest("f"))) << "a link in the last place is replaced";
  EXPECT_EQ(contents(dest("f")), "new file");
  EXPECT_EQ(contents(dest("h")), "not at the dangling target");
  EXPECT_TRUE(fs::is_symlink(dest("g")));
}

// Targets are resolved from the link's own folder, and links already in dest are followed.
// "a/b/up2" with "../../x" gives dest/x. "up3" climbs one level further and leaves dest. "unknown"
// resolves lexically to "../x". "self" points at dest itself, so "self/../outside" goes through it
// to the scratch folder's "outside". Read lexically, that path would stay inside.
TEST_F(ZipSafeExtractTest, LinksMustPointInside) {
  extractAll({
      {link("abs", path("outside/secret")), kLinkOutside},
      {link("up", "../outside/secret"), kLinkOutside},
      {link("a/b/up2", "../../x"), ""},
      {link("a/b/up3", "../../../outside"), kLinkOutside},
      {file("d/"), ""},
      {link("back", "d/../x"), ""},
      {link("unknown", "missing/../../x"), kLinkOutside},
      {link("self", "."), ""},
      {link("chain", "self/../outside"), kLinkOutside},
      {link("through", "self/x"), ""},
  });
  EXPECT_FALSE(exists(dest("abs")));
  EXPECT_FALSE(exists(dest("up")));
  EXPECT_EQ(fs::read_symlink(dest("a/b/up2")).string(), "../../x");
  EXPECT_FALSE(exists(dest("a/b/up3")));
  EXPECT_EQ(fs::read_symlink(dest("back")).string(), "d/../x");
  EXPECT_FALSE(exists(dest("chain")));
}

TEST_F(ZipSafeExtractTest, LinksThroughExistingOutsideLinksAreRefused) {
  // The link "pre" already in dest points outside, so a new target through it is refused.
  fs::create_symlink(path("outside"), dest("pre"));
  extractAll({
      {link("via", "pre/secret"), kLinkOutside},
  });
  EXPECT_FALSE(exists(dest("via")));
}

// A NUL byte in the target, or a target of PATH_MAX bytes, is refused before any link is created.
TEST_F(ZipSafeExtractTest, UnstorableLinkTargetsAreRefused) {
  extractAll({
      {link("nul", std::string("a\0b", 3)), "Refused: the link target contains a NUL byte"},
      {link("long", std::string(PATH_MAX, 'x')), "Refused: the link target is too long"},
  });
  EXPECT_FALSE(exists(dest("nul")));
  EXPECT_FALSE(exists(dest("long")));
}

// Unlike a link found below it, such as "g/", the root passed in may itself be a link. Members
// extract through it into the real dest, and "./" resolving to the root succeeds.
TEST_F(ZipSafeExtractTest, RootMayBeALink) {
  fs::create_symlink(mDest, path("destlink"));
  extractAll({{file("x"), ""}, {file("./"), ""}}, path("destlink"));
  EXPECT_EQ(contents(dest("x")), "payload");
  EXPECT_TRUE(fs::is_symlink(path("destlink")));
}

// The destination is the caller's folder: members that resolve to it give it
// no mode (0777 would open a home folder to everyone), no dates and no Mac
// data, whose sidecar would land beside it, outside. Each archive goes
// through the folder tree and member by member.
TEST_F(ZipSafeExtractTest, MembersResolvingToTheDestinationLeaveItAlone) {
  // Each folder member is stored uncompressed with mode 040777 and a DOS date. None of these may
  // reach the destination.
  const auto folder = [](const std::string& name) {
    FixtureMember m = file(name, "");
    m.method = 0;
    m.externalAttributes = fx::unixMode(040777);
    m.dosDate = (21 << 9) | (6 << 5) | 1;  // 1 June 2001
    return m;
  };
  fx::AppleDoubleFields finderInfo;
  // These Finder flags and resource fork go into the AppleDouble companion "._.", which names the
  // destination itself.
  finderInfo.finderFlags = 0x4000;  // invisible
  finderInfo.resourceFork = "fork";
  FixtureMember typed = folder("./");
  // The extra field consists of the ZipIt short id, a little-endian length of 12, and 12 payload
  // bytes.
  typed.centralExtra = fx::le16(ZipFormat::kZipItShortId) + fx::le16(12) + "ZPITTEXTttxt";
  const struct {
    const char* name;
    std::vector<FixtureMember> members;
  } cases[] = {
      {"./", {folder("./")}},
      {"/", {folder("/")}},
      {"./ and a way back to it", {folder("./"), folder("sub/"), folder("sub/../")}},
      {"Finder info from a companion", {folder("./"), file("._.", fx::appleDouble(finderInfo))}},
      {"type and creator from a ZipIt field", {typed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fx::ZipFixture fixture;
    for (const FixtureMember& m : c.members) fixture.add(m);
    ZipArchive archive;
    ASSERT_TRUE(fx::openBytes(archive, fixture.bytes())) << archive.ErrorMessage();
    // The mode is reset to 0700 before each case, so the check below shows that no member's 0777
    // was applied.
    fs::permissions(mDest, fs::perms::owner_all);
    const auto before = snapshot(mRoot, mDest);
    // The check below only requires that the time did not go back. The members' old DOS date must
    // not be set on the folder.
    const fs::file_time_type changedBefore = fs::last_write_time(mDest);
    const FolderItem destination(mDest);

    // Each archive is extracted twice: once through the folder tree, then entry by entry. Every
    // member that names the destination must succeed without touching it.
    archive.Tree(false)->ExtractInto(destination, {.continueAfterFailure = true});
    for (std::int32_t i = 1; i <= archive.EntryCount(); ++i) {
      EXPECT_TRUE(archive.Entry(i)->ExtractBelow(destination, {})) << archive.Entry(i)->ErrorMessage();
    }
    ASSERT_TRUE(fs::is_directory(mDest));
    EXPECT_EQ(static_cast<unsigned>(fs::status(mDest).permissions()), 0700u);
    EXPECT_GE(fs::last_write_time(mDest), changedBefore);
    // The snapshot excludes dest, so a "._" sidecar or a renamed folder beside it would show up
    // here.
    EXPECT_EQ(snapshot(mRoot, mDest), before) << "no sidecar or renamed folder beside the destination";
  }
}

// Extract with an explicit target file keeps a relative link target as written. A target that
// resolves from the link's folder to outside dest is refused, and no link is left behind.
TEST_F(ZipSafeExtractTest, PlainExtractKeepsLinksBesideTheDestination) {
  fx::LoadedArchive archive =
      fx::loadArchive(fx::ZipFixture().add(link("l1", "sibling")).add(link("l2", "../outside/secret")));
  EXPECT_TRUE(archive.entry(0).Extract(FolderItem(dest("l1")))) << archive.entry(0).ErrorMessage();
  EXPECT_EQ(fs::read_symlink(dest("l1")).string(), "sibling");
  EXPECT_FALSE(archive.entry(1).Extract(FolderItem(dest("l2"))));
  EXPECT_EQ(archive.entry(1).ErrorMessage(), kLinkOutside);
  EXPECT_FALSE(exists(dest("l2")));
}

}  // namespace
}  // namespace velmar
