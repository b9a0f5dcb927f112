// Tests of member names: analysis, encodings, cleaning, case-insensitive lookup, companions paired, Mac names.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/BinaryStream.h"
#include "platform/Exceptions.h"
#include "platform/FolderItem.h"
#include "platform/Yield.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipEntry.h"
#include "zip/ZipEntryBuilder.h"

namespace velmar {
namespace {

using testing::addEntries;
using testing::makeEntry;

// The vector is seeded with a value so the expectations also show that GetPath replaces the
// caller's contents rather than appending to them. With appending, the case for the empty stored
// name would give {"left over"} instead of {}.
std::vector<std::string> pathOf(const ZipEntry& entry) {
  std::vector<std::string> path{"left over"};
  entry.GetPath(path);
  return path;
}

// Each case pairs a stored name with its analysed path, folder flag and companion (ditto) flag.
// The cases show these rules. A trailing "/" marks a folder and is dropped. A leading "./" and an
// inner "/./" vanish, but a final "." is kept. A leading "/" or a doubled slash gives an empty
// component. ".." is kept as a component. A ":" becomes "-". The ditto flag is set only under a
// folder named exactly "__MACOSX" or for a non-folder last component starting "._".
TEST(ZipNamesTest, AnalysesStoredNames) {
  struct Case {
    std::string stored;
    std::vector<std::string> path;
    bool folder;
    bool ditto;
  };
  // "x/._dir/" shows that a folder whose name starts "._" is not a companion, while "dir/._" with
  // nothing after the prefix still is one.
  const Case cases[] = {
      {"a/b/", {"a", "b"}, true, false},
      {"a/b", {"a", "b"}, false, false},
      {"./a", {"a"}, false, false},
      {"a/./b", {"a", "b"}, false, false},
      {"a/.", {"a", "."}, false, false},
      {"/a", {"", "a"}, false, false},
      {"a//b", {"a", "", "b"}, false, false},
      {"a/../b", {"a", "..", "b"}, false, false},
      {"a:b", {"a-b"}, false, false},
      {"/", {""}, true, false},
      {"", {}, false, false},
      {"__MACOSX/dir/._file", {"__MACOSX", "dir", "._file"}, false, true},
      {"__MACOSX/", {"__MACOSX"}, true, true},
      {"dir/._file", {"dir", "._file"}, false, true},
      {"__macosx/x", {"__macosx", "x"}, false, false},
      {"dir/._", {"dir", "._"}, false, true},
      {"x/._dir/", {"x", "._dir"}, true, false},
      {"\xC3\x84rger:1/\xE6\x97\xA5", {"\xC3\x84rger-1", "\xE6\x97\xA5"}, false, false},
  };
  // One archive data object serves every case; its default UTF-8 archive encoding leaves the
  // stored bytes undecoded.
  auto d = std::make_shared<ZipArchiveData>();
  for (const Case& c : cases) {
    const auto entry = makeEntry(d, c.stored);
    // The string after << names the failing case in the test output.
    EXPECT_EQ(pathOf(*entry), c.path) << c.stored;
    // Name is the last path component, or "" when the path is empty.
    EXPECT_EQ(entry->Name(), c.path.empty() ? "" : c.path.back()) << c.stored;
    EXPECT_EQ(entry->IsDirectory(), c.folder) << c.stored;
    EXPECT_EQ(entry->z_hasDittoNameSet(), c.ditto) << c.stored;
    // RawPath and z_origEncodedName keep the stored bytes even where the analysed path differs.
    // For example, "a:b" stays raw while its component is "a-b".
    EXPECT_EQ(entry->RawPath(), c.stored) << c.stored;
    EXPECT_EQ(entry->z_origEncodedName(), c.stored);
  }
}

// Decoding happens each time a name or comment is asked for, with the archive encoding of that
// moment. The same entry therefore reads differently once the encoding is changed after it was
// made.
TEST(ZipNamesTest, KeepsStoredBytesAndDecodesWithTheArchiveEncoding) {
  const std::string stored = "Caf\x82/R\x8Esum\xE9.txt";  // Café/RÄsumΘ.txt in code page 437
  auto d = std::make_shared<ZipArchiveData>();
  // The last argument is the entry's comment, as the Comment() expectations show.
  const auto asUTF8 = makeEntry(d, stored, {}, nullptr, "\x82");
  // Nothing is converted on reading: invalid UTF-8 stays as it is.
  EXPECT_EQ(asUTF8->z_origEncodedName(), stored);
  EXPECT_EQ(asUTF8->RawPath(), stored);
  EXPECT_EQ(asUTF8->Name(), "R\x8Esum\xE9.txt");
  EXPECT_EQ(asUTF8->Comment(), "\x82");

  // The entry is not rebuilt: only the shared data's encoding changes, and the next four results
  // follow it.
  d->setArchiveEncoding(TextEncoding::DOSLatinUS());
  EXPECT_EQ(asUTF8->z_origEncodedName(), stored);
  EXPECT_EQ(asUTF8->RawPath(), "Caf\xC3\xA9/R\xC3\x84sum\xCE\x98.txt");
  EXPECT_EQ(pathOf(*asUTF8), (std::vector<std::string>{"Caf\xC3\xA9", "R\xC3\x84sum\xCE\x98.txt"}));
  EXPECT_EQ(asUTF8->Comment(), "\xC3\xA9");
  // decodeFromZip does not convert; it tags the unchanged bytes with the archive encoding.
  EXPECT_EQ(d->decodeFromZip(stored), EncodedString::DefineEncoding(stored, TextEncoding::DOSLatinUS()));
}

// These are the state of a freshly constructed ZipArchiveData.
TEST(ZipNamesTest, StartsWithUTF8AndAnEmptyList) {
  ZipArchiveData d;
  EXPECT_EQ(d.archiveEncoding, TextEncoding::UTF8());
  EXPECT_EQ(d.filenameEncoding, TextEncoding::UTF8());
  EXPECT_EQ(d.dosLatinUS, TextEncoding::DOSLatinUS());
  EXPECT_EQ(d.EntryCount(), 0);
  // The shared empty extra field exists from construction, is locked and holds no bytes.
  ASSERT_TRUE(d.emptyExtraField);
  EXPECT_TRUE(d.emptyExtraField->IsLocked());
  EXPECT_EQ(d.emptyExtraField->AsData(), "");

  d.setArchiveEncoding(TextEncoding::MacRoman());
  EXPECT_EQ(d.archiveEncoding, TextEncoding::MacRoman());
  // A default-constructed TextEncoding is not stored; the archive encoding falls back to UTF-8.
  d.setArchiveEncoding(TextEncoding());
  EXPECT_EQ(d.archiveEncoding, TextEncoding::UTF8());
}

// encodeForZip converts UTF-8 text into the archive encoding. Under the default UTF-8 it returns
// its input unchanged. A character the target encoding lacks comes out as "?".
TEST(ZipNamesTest, EncodesNamesForTheArchive) {
  ZipArchiveData d;
  EXPECT_EQ(d.encodeForZip("\xC3\xA9t\xC3\xA9/\xCE\xA9"), "\xC3\xA9t\xC3\xA9/\xCE\xA9");
  d.setArchiveEncoding(TextEncoding::DOSLatinUS());
  EXPECT_EQ(d.encodeForZip("caf\xC3\xA9"), "caf\x82");
  // Omega and the euro sign: the first is in code page 437 but not in
  // Windows Latin 1, the second the other way round; neither survives.
  EXPECT_EQ(d.encodeForZip("\xCE\xA9"), "?");
  EXPECT_EQ(d.encodeForZip("\xE2\x82\xAC"), "?");
  d.setArchiveEncoding(TextEncoding::MacRoman());
  // The same character that failed under code page 437 has a byte in Mac Roman.
  EXPECT_EQ(d.encodeForZip("\xCE\xA9"), "\xBD");
}

// cleanName turns both "/" and "\" into "-" so the result is a single component. Unlike the
// stored-path analysis, it keeps ":". Empty input gives empty output.
TEST(ZipNamesTest, CleansNamesIntoOneComponent) {
  ZipArchiveData d;
  EXPECT_EQ(d.cleanName("a/b\\c"), "a-b-c");
  EXPECT_EQ(d.cleanName("a:b"), "a:b");
  EXPECT_EQ(d.cleanName(""), "");
}

// lastInStr returns the 1-based position of the last match, or 0 when there is none or the needle
// is empty. For example, "/._" starts at index 4 of "/dir/._c", so the result is 5. Overlapping
// matches count: in "aaa" the last "aa" starts at index 1, giving 2.
TEST(ZipNamesTest, FindsTheLastOccurrence) {
  EXPECT_EQ(ZipArchiveData::lastInStr("/dir/._c", "/._"), 5u);
  EXPECT_EQ(ZipArchiveData::lastInStr("/._a/._b", "/._"), 5u);
  EXPECT_EQ(ZipArchiveData::lastInStr("aaa", "aa"), 2u);
  EXPECT_EQ(ZipArchiveData::lastInStr("abc", "x"), 0u);
  EXPECT_EQ(ZipArchiveData::lastInStr("abc", ""), 0u);
}

// lookup(name, start) returns the 1-based index of the first entry at or after start whose raw
// path matches without regard to case, or 0 when none does. Entries here are 1 "docs/", 2
// "docs/readme.txt", 3 "Docs/Other", 4 "DOCS/README.TXT", 5 and 6.
TEST(ZipNamesTest, LooksUpNamesWithoutRegardToCase) {
  auto d = std::make_shared<ZipArchiveData>();
  const auto listed = addEntries(d,
                                 {"docs/", "docs/readme.txt", "Docs/Other", "DOCS/README.TXT", "\xC3\x84rger.txt", "\x8E.txt"});
  int yields = 0;
  // The hook captures a local counter, so it is cleared again before the test goes on and ends.
  SetYieldHook([&yields] { ++yields; });
  EXPECT_EQ(d->lookup("DOCS/README.TXT", 1), 2);
  EXPECT_EQ(yields, 1);  // after the one entry that did not match
  SetYieldHook({});
  EXPECT_EQ(d->lookup("docs/readme.txt", 3), 4);
  EXPECT_EQ(d->lookup("docs/readme.txt", 5), 0);
  // A start of 0 behaves like 1.
  EXPECT_EQ(d->lookup("docs/readme.txt", 0), 2);
  // A prefix of a name does not match.
  EXPECT_EQ(d->lookup("docs/readme", 1), 0);
  // Case folding covers non-ASCII letters once the name decodes as UTF-8.
  EXPECT_EQ(d->lookup("\xC3\xA4RGER.TXT", 1), 5);
  // As UTF-8 the code page 437 byte for Ä is a stray byte that only matches itself.
  EXPECT_EQ(d->lookup("\x8E.TXT", 1), 6);
  // Under UTF-8, the code page 437 byte for the lower-case letter is a different stray byte, so it
  // does not match entry 6.
  EXPECT_EQ(d->lookup("\x84.txt", 1), 0);
  d->setArchiveEncoding(TextEncoding::DOSLatinUS());
  // The query bytes are read in the archive encoding as well as the stored names.
  EXPECT_EQ(d->lookup("\x84.txt", 1), 6);  // ä and Ä in code page 437
}

// SameRawPath compares a UTF-8 path with the entry's decoded raw path without regard to case. The
// stored code page 437 byte matches only once the archive is decoded with that code page.
TEST(ZipNamesTest, ComparesRawPathsWithoutRegardToCase) {
  auto d = std::make_shared<ZipArchiveData>();
  const auto entry = makeEntry(d, "docs/Caf\x82.txt");
  EXPECT_FALSE(entry->SameRawPath("docs/caf\xC3\xA9.txt"));
  d->setArchiveEncoding(TextEncoding::DOSLatinUS());
  EXPECT_TRUE(entry->SameRawPath("DOCS/CAF\xC3\x89.TXT"));
  // An accented letter does not match its plain counterpart.
  EXPECT_FALSE(entry->SameRawPath("docs/cafe.txt"));
}

// isFakeEntry compares the central flags with given local flags. Every case here fits one rule:
// the entry is fake exactly when the central flags equal the local flags plus bit 3 (0x0008). For
// example, 0x0808 against 0x0800 is fake, but 0x0808 against 0x0000 also differs in bit 11 and is
// not.
TEST(ZipNamesTest, RecognisesACentralOnlyDataDescriptorFlag) {
  struct Case {
    std::uint16_t central;
    std::int32_t local;
    bool fake;
  };
  const Case cases[] = {
      {0x0008, 0x0000, true},  {0x0808, 0x0800, true},  {0x0000, 0x0000, false}, {0x0000, 0x0008, false},
      {0x0008, 0x0008, false}, {0x0808, 0x0000, false}, {0x0009, 0x0001, true},
  };
  ZipArchiveData d;
  for (const Case& c : cases) {
    // centralHeader builds a central directory header block and lets the lambda set its fields
    // first.
    const MemoryBlock header = testing::centralHeader([&](auto& h) { h.flags = c.central; });
    EXPECT_EQ(d.isFakeEntry(header, c.local), c.fake) << c.central << " / " << c.local;
  }
}

// A local value of -1 makes isFakeEntry read the local flags from the archive stream, 6 bytes past
// the header's local header offset.
TEST(ZipNamesTest, ReadsLocalFlagsFromTheArchiveWhenAsked) {
  ZipArchiveData d;
  const MemoryBlock header = testing::centralHeader([](auto& h) {
    h.flags = 0x0808;
    h.localHeaderOffset = 10;
  });
  // No archive stream is open at this point, so zipStream is empty.
  EXPECT_THROW(d.isFakeEntry(header, -1), RuntimeError);  // no archive open

  std::string bytes(40, '\0');
  // Offset 10 + 6 gives bytes 16 and 17, little-endian, so the local flags read 0x0800. Against
  // central 0x0808 only bit 3 differs.
  bytes[16] = '\x00';  // local flags at local header offset + 6: 0x0800
  bytes[17] = '\x08';
  d.zipStream = BinaryStream::OverMemory(bytes);
  d.zipStream->SetPosition(3);
  EXPECT_TRUE(d.isFakeEntry(header, -1));
  // The read restores the stream position it found.
  EXPECT_EQ(d.zipStream->Position(), 3u);

  d.zipStream = BinaryStream::OverMemory(std::string(40, '\0'));
  // All-zero local flags differ from 0x0808 in bit 11 too, so the entry is not fake.
  EXPECT_FALSE(d.isFakeEntry(header, -1));
}

// ShiftLeft16 moves the low 16 bits into the high half of a signed 32-bit value and drops the old
// high half. ShiftRight16 returns the high half as an unsigned 16-bit value. For example, octal
// 0100644 is 0x81A4 and becomes 0x81A40000. A high half of 0x8000 makes the result negative, and
// -1 gives back 0xFFFF.
TEST(ZipNamesTest, ShiftsUnixModesIntoTheHighHalf) {
  EXPECT_EQ(ZipArchiveData::ShiftLeft16(0100644), static_cast<std::int32_t>(0x81A40000));
  EXPECT_LT(ZipArchiveData::ShiftLeft16(0x12348000), 0);
  EXPECT_EQ(ZipArchiveData::ShiftLeft16(0x12348000), static_cast<std::int32_t>(0x80000000));
  EXPECT_EQ(ZipArchiveData::ShiftRight16(ZipArchiveData::ShiftLeft16(0x1234A1ED)), 0xA1EDu);
  EXPECT_EQ(ZipArchiveData::ShiftRight16(-1), 0xFFFFu);
  EXPECT_EQ(ZipArchiveData::ShiftRight16(0x0000FFFF), 0u);
}

// The table the directory reader passes: stored name, less a trailing "/".
std::unordered_map<std::string, std::shared_ptr<ZipEntry>> nameTable(const ZipArchiveData& d) {
  // entries_1 is 1-based; slot 0 holds no entry. A later entry with the same key overwrites an
  // earlier one.
  std::unordered_map<std::string, std::shared_ptr<ZipEntry>> names;
  for (std::int32_t i = 1; i <= d.EntryCount(); ++i) {
    const auto& entry = d.entries_1[static_cast<std::size_t>(i)];
    std::string key = entry->z_origEncodedName();
    if (key.ends_with('/')) key.pop_back();
    names[key] = entry;
  }
  return names;
}

// Pass 1 for entries_1 to skip its empty slot 0, and 0 for the 0-based mergedEntries.
std::vector<std::string> namesOf(const std::vector<std::shared_ptr<ZipEntry>>& entries, std::size_t from) {
  std::vector<std::string> names;
  for (std::size_t i = from; i < entries.size(); ++i) names.push_back(entries[i]->z_origEncodedName());
  return names;
}

// The match is exact, byte for byte. The function returns nullptr when no entry has the name.
std::shared_ptr<ZipEntry> entryNamed(const ZipArchiveData& d, const std::string& name) {
  for (std::int32_t i = 1; i <= d.EntryCount(); ++i) {
    if (d.entries_1[static_cast<std::size_t>(i)]->z_origEncodedName() == name) {
      return d.entries_1[static_cast<std::size_t>(i)];
    }
  }
  return nullptr;
}

// The companion "__MACOSX/._a.txt" pairs with "a.txt". Both the companion and the "__MACOSX/"
// folder leave entries_1 for mergedEntries, in directory order, and slot 0 stays empty. The paired
// data member's name is taken out of the name table, and dittoFormat is set.
TEST(ZipDittoMergeTest, PairsCompanionsAndTakesOutTheMacOSXFolders) {
  auto d = std::make_shared<ZipArchiveData>();
  const auto listed = addEntries(d, {"a.txt", "__MACOSX/", "__MACOSX/._a.txt"});
  const auto companion = d->entries_1[3];
  auto names = nameTable(*d);
  d->mergeDittoEntries(names);
  EXPECT_EQ(namesOf(d->entries_1, 1), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(d->entries_1[0], nullptr);
  EXPECT_EQ(namesOf(d->mergedEntries, 0), (std::vector<std::string>{"__MACOSX/", "__MACOSX/._a.txt"}));
  EXPECT_EQ(d->entries_1[1]->z_appleDoubleEntry(), companion);
  EXPECT_TRUE(companion->z_isTheAppleDoubleEntry());
  EXPECT_TRUE(d->dittoFormat);
  EXPECT_EQ(names.count("a.txt"), 0u);
}

// No companion here finds its data member. "__MACOSX/._b.txt" has no "b.txt", and "._" names
// nothing. Even so, the "__MACOSX/" folder itself moves to mergedEntries. dittoFormat stays false
// because nothing was paired.
TEST(ZipDittoMergeTest, LeavesCompanionsWithoutDataMembers) {
  auto d = std::make_shared<ZipArchiveData>();
  // Names match byte for byte: neither letter case nor a lower-case folder counts.
  const auto listed =
      addEntries(d, {"__MACOSX/", "__MACOSX/._b.txt", "a.txt", "__MACOSX/._A.TXT", "__macosx/._a.txt", "._"});
  auto names = nameTable(*d);
  d->mergeDittoEntries(names);
  EXPECT_EQ(
      namesOf(d->entries_1, 1),
      (std::vector<std::string>{"__MACOSX/._b.txt", "a.txt", "__MACOSX/._A.TXT", "__macosx/._a.txt", "._"}));
  EXPECT_EQ(namesOf(d->mergedEntries, 0), std::vector<std::string>{"__MACOSX/"});
  EXPECT_FALSE(d->dittoFormat);
  EXPECT_EQ(entryNamed(*d, "a.txt")->z_appleDoubleEntry(), nullptr);
}

// A companion may sit under "__MACOSX/" with the same relative path ("__MACOSX/dir/._c" for
// "dir/c") or beside its data member ("dir/._d" for "dir/d"). "e/._f/" is a folder, so it pairs
// with nothing. The nested "__MACOSX/dir/" folder is taken out as well.
TEST(ZipDittoMergeTest, PairsAcrossFoldersAndKeepsDirectoryOrder) {
  auto d = std::make_shared<ZipArchiveData>();
  const auto listed = addEntries(d, {"__MACOSX/", "__MACOSX/dir/", "__MACOSX/dir/._c", "dir/", "dir/c", "dir/._d",
                                     "dir/d", "e/._f/", "e/f"});
  auto names = nameTable(*d);
  int yields = 0;
  SetYieldHook([&yields] { ++yields; });
  d->mergeDittoEntries(names);
  SetYieldHook({});
  // That is one yield for each of the nine entries.
  EXPECT_EQ(yields, 9);
  EXPECT_EQ(namesOf(d->entries_1, 1), (std::vector<std::string>{"dir/", "dir/c", "dir/d", "e/._f/", "e/f"}));
  EXPECT_EQ(namesOf(d->mergedEntries, 0),
            (std::vector<std::string>{"__MACOSX/", "__MACOSX/dir/", "__MACOSX/dir/._c", "dir/._d"}));
  EXPECT_EQ(entryNamed(*d, "dir/c")->z_appleDoubleEntry()->z_origEncodedName(), "__MACOSX/dir/._c");
  EXPECT_EQ(entryNamed(*d, "dir/d")->z_appleDoubleEntry()->z_origEncodedName(), "dir/._d");
  EXPECT_EQ(entryNamed(*d, "e/f")->z_appleDoubleEntry(), nullptr);
}

class ZipMacNameTest : public ::testing::Test {
 protected:
  // Each test gets its own folder under /tmp. TearDown removes it with everything inside.
  void SetUp() override {
    std::string pattern = "/tmp/velmar-zipnames-XXXXXX";
    // mkdtemp writes the folder's name into the pattern buffer in place, so the string then holds
    // the real path.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    mRoot = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(mRoot); }

  FolderItem makeFile(const std::string& name) const {
    // The temporary stream writes and closes at the end of this statement, so the file exists
    // before the FolderItem is made.
    std::ofstream(mRoot + "/" + name) << "data";
    return FolderItem(mRoot + "/" + name);
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(mRoot + "/" + name); }

  // Each test gets fresh archive data with the default UTF-8 encoding.
  std::shared_ptr<ZipArchiveData> d = std::make_shared<ZipArchiveData>();
  std::string mRoot;
};

// z_adjustMacFilename renames the extracted file when the entry's stored name is the cleaned form
// of the Mac name. Here the Mac name "a/b" and the stored "a:b" both clean to "a-b". The file
// becomes "a:b", and the FolderItem passed in is updated to the new name.
TEST_F(ZipMacNameTest, RestoresANameThatHeldASlash) {
  const auto entry = makeEntry(d, "dir/a:b");  // stored the Mac way, extracted as a-b
  FolderItem file = makeFile("a-b");
  entry->z_adjustMacFilename("a/b", 0, file);
  EXPECT_TRUE(exists("a:b"));
  EXPECT_FALSE(exists("a-b"));
  EXPECT_EQ(file.Name(), "a:b");
}

// The second argument is either 0 or 0x80 combined with a script number. The Mac name's bytes are
// decoded with that script's encoding before they are compared with the entry's name.
TEST_F(ZipMacNameTest, DecodesTheNameWithTheScript) {
  // Byte 0x8E is é in Mac Roman (no script given) and О in Mac Cyrillic (script 7).
  const auto roman = makeEntry(d, "caf\xC3\xA9-x");
  FolderItem first = makeFile("caf\xC3\xA9-x");
  roman->z_adjustMacFilename("caf\x8E/x", 0, first);
  EXPECT_EQ(first.Name(), "caf\xC3\xA9:x");

  const auto cyrillic = makeEntry(d, "\xD0\x9E-y");
  FolderItem second = makeFile("\xD0\x9E-y");
  cyrillic->z_adjustMacFilename("\x8E/y", 0x80 | 7, second);
  EXPECT_EQ(second.Name(), "\xD0\x9E:y");

  // A script without a table here leaves the file alone.
  const auto other = makeEntry(d, "p-q");
  FolderItem third = makeFile("p-q");
  other->z_adjustMacFilename("p/q", 0x80 | 6, third);
  EXPECT_TRUE(exists("p-q"));
}

// In each case nothing is renamed. A case-only difference is not enough. The file must carry the
// entry's name. The cleaned Mac name must equal the entry's name ("a/c" cleans to "a-c", not
// "a-b"). An empty Mac name, or one without a slash, leaves the file as it is.
TEST_F(ZipMacNameTest, LeavesOtherNamesAlone) {
  struct Case {
    std::string entryName;
    std::string fileName;
    std::string macName;
  };
  const Case cases[] = {
      {"Readme", "Readme", "README"},  // differs in letter case only
      {"x-y", "a-b", "a/b"},           // the file is not the entry's
      {"a-b", "a-b", "a/c"},           // the cleaned Mac name is another
      {"notes.txt", "notes.txt", ""},  // no Mac name
      {"n-m", "n-m", "n-m"},           // already the Mac name
  };
  for (const Case& c : cases) {
    const auto entry = makeEntry(d, c.entryName);
    FolderItem file = makeFile(c.fileName);
    entry->z_adjustMacFilename(c.macName, 0, file);
    EXPECT_EQ(file.Name(), c.fileName) << c.macName;
    EXPECT_TRUE(exists(c.fileName)) << c.macName;
    // Each case's file is removed so that it does not carry into the next case.
    std::filesystem::remove(mRoot + "/" + c.fileName);
  }
}

}  // namespace
}  // namespace velmar
