// Tests of the archive's name handling: cleaning and joining names, item paths, lookup and name encodings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "support/FolderItemTestSupport.h"
#include "platform/TextEncoding.h"
#include "support/ZipArchiveTestSupport.h"
#include "support/ZipFixture.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"

namespace velmar {
namespace {

namespace fx = velmar::testing;

TEST(ZipArchiveNamesTest, CleansNamesToStandAsOneComponent) {
  ZipArchive archive;
  // Both slash kinds become hyphens, so a cleaned name can stand as a single path component.
  // IsValidName rejects any name that holds either slash.
  EXPECT_EQ(archive.CleanName("a/b\\c"), "a-b-c");
  EXPECT_TRUE(archive.IsValidName("a-b"));
  EXPECT_FALSE(archive.IsValidName("a/b"));
  EXPECT_FALSE(archive.IsValidName("a\\b"));
}

TEST(ZipArchiveNamesTest, JoinsCleanedComponentsIntoARawPath) {
  ZipArchive archive;
  // Components are cleaned and then joined with '/'. Empty components are kept, so {"", "x", ""}
  // yields a leading and a trailing slash.
  EXPECT_EQ(archive.RawPath(std::vector<std::string>{}), "");
  EXPECT_EQ(archive.RawPath({"a"}), "a");
  EXPECT_EQ(archive.RawPath({"docs", "a/b", "c\\d"}), "docs/a-b/c-d");
  EXPECT_EQ(archive.RawPath({"", "x", ""}), "/x/");
}

class ZipArchiveItemPathTest : public test::ScratchFolderTest {};

TEST_F(ZipArchiveItemPathTest, GivesThePathOfAnItemBelowAFolder) {
  const FolderItem base(makeFolder("base"));
  makeFolder("base/sub/deep");
  makeFolder("other");
  ZipArchive archive;
  // The result is the item's path below base, with '/' separators and each component cleaned. The
  // base itself, an item outside base, or a base that is a plain file all give "".
  EXPECT_EQ(archive.RawPath(base, FolderItem(makeFile("base/sub/deep/file.txt"))), "sub/deep/file.txt");
  EXPECT_EQ(archive.RawPath(base, FolderItem(path("base/sub"))), "sub");
  EXPECT_EQ(archive.RawPath(base, FolderItem(makeFile("base/back\\slash.txt"))), "back-slash.txt");
  EXPECT_EQ(archive.RawPath(base, base), "");
  EXPECT_EQ(archive.RawPath(base, FolderItem(makeFile("other/file.txt"))), "");
  EXPECT_EQ(archive.RawPath(FolderItem(makeFile("base/plain")), FolderItem(path("base/plain/x"))), "");
}

TEST(ZipArchiveNamesTest, FindsStoredNamesByRawPath) {
  ZipArchive archive;
  // Member 2 is named "/" and stored with method 0.
  ASSERT_TRUE(fx::openBytes(archive, fx::ZipFixture().add("docs/readme.txt", "r").add("/", "", 0).bytes()));
  struct Lookup {
    const char* rawPath;
    std::int32_t index;
  };
  // Lookup drops one leading slash and ignores case. "//docs/readme.txt" and the bare "docs" find
  // nothing and give 0, while "" and "/" both find the member named "/".
  for (const Lookup& l : std::vector<Lookup>{{"docs/readme.txt", 1},
                                             {"/docs/readme.txt", 1},
                                             {"DOCS/README.TXT", 1},
                                             {"//docs/readme.txt", 0},
                                             {"docs", 0},
                                             {"", 2},
                                             {"/", 2}}) {
    EXPECT_EQ(archive.EntryIdxByRawPath(l.rawPath, 1), l.index) << l.rawPath;
  }
}

TEST(ZipArchiveNamesTest, ComparesNamesInTheArchiveEncoding) {
  const std::string bytes = fx::ZipFixture().add("caf\x82.txt", "c").bytes();  // code page 437
  ZipArchive dos;
  // Names are decoded with the given encoding, so the stored code page 437 byte compares equal to
  // the UTF-8 "é", and RawPath returns the converted name.
  ASSERT_TRUE(dos.Open(fx::overMemory(bytes), false, ZipArchive::EncodedAsDOSLatinUS(), false, true));
  EXPECT_EQ(dos.EntryIdxByRawPath("caf\u00e9.txt", 1), 1);
  EXPECT_EQ(dos.Entry(1)->RawPath(), "caf\u00e9.txt");

  ZipArchive utf8;
  // Opened the default way, the raw byte is kept as it is, so the UTF-8 name finds nothing and
  // RawPath returns the stored byte.
  ASSERT_TRUE(fx::openBytes(utf8, bytes));
  EXPECT_EQ(utf8.EntryIdxByRawPath("caf\u00e9.txt", 1), 0);
  EXPECT_EQ(utf8.Entry(1)->RawPath(), "caf\x82.txt");
}

TEST(ZipArchiveNamesTest, OffersTheNameEncodingsAndItsVersion) {
  EXPECT_EQ(ZipArchive::EncodedAsDOSLatinUS().Base(), TextEncoding::kDOSLatinUS);
  EXPECT_EQ(ZipArchive::EncodedAsWinLatin1().Base(), TextEncoding::kWindowsLatin1);
  EXPECT_EQ(ZipArchive::EncodedAsUnicode(), TextEncoding::UTF8());
  EXPECT_EQ(ZipArchive::EncodedAsMacDefault(), TextEncoding::MacRoman());
  EXPECT_DOUBLE_EQ(ZipArchive::Version(), 3.0303);
}

}  // namespace
}  // namespace velmar
