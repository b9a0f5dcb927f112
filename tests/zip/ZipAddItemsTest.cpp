// Tests of adding files and folder trees: peers read them back, attributes, Mac modes, vanished and bad items, abort.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "support/FolderItemTestSupport.h"
#include "platform/MacMetadata.h"
#include "platform/MacMetadataStore.h"
#include "support/MacFixtures.h"
#include "support/ZipArchiveTestSupport.h"
#include "support/ZipFixture.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"
#include "zip/ZipFolderItem.h"
#include "zip/ZipProgressNotifier.h"

namespace velmar {
namespace {

namespace fx = velmar::testing;

// Texts the archive's ErrorMessage must show, and MS-DOS attribute bits expected in the low half
// of the external attributes.
constexpr char kOpenDataFailed[] = "Opening the source data stream failed";
constexpr char kNotStorable[] = "Only files, folders and symbolic links can be stored";
constexpr std::uint32_t kFolderAttribute = 0x10;
constexpr std::uint32_t kReadOnlyAttribute = 0x01;
constexpr std::uint32_t kHiddenAttribute = 0x02;
// A Finder flag bit that makes an item count as invisible, like a dot name does.
constexpr std::uint16_t kInvisibleFinderFlag = 0x4000;

// One member as Python's zipfile reads it.
struct PeerMember {
  std::uint64_t size = 0;
  int method = 0;
  // The raw external attributes: MS-DOS bits in the low 16 bits and the Unix mode in the high 16.
  std::uint32_t attributes = 0;
  int hostSystem = 0;
  std::string extra;
  std::string dateTime;  // "Y-M-D h:m:s", local time
  std::string data;
};

// Turns each pair of hex digits into one byte. A trailing odd digit is dropped, so "" gives an
// empty string.
std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Prints testzip's result first ("None" when every member reads back intact), then one
// tab-separated line per member. Extra field and data are hex-encoded so binary bytes cannot break
// the line or cell splitting.
constexpr char kListScript[] = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    print(z.testzip())
    for i in z.infolist():
        print("\t".join([i.filename, str(i.file_size), str(i.compress_type), str(i.external_attr),
                         str(i.create_system), i.extra.hex(), "%d-%d-%d %d:%d:%d" % i.date_time,
                         z.read(i).hex()]))
)";

// Uses lstat so a symbolic link reports its own mode, not its target's; the cut to 16 bits matches
// the high half of the external attributes.
std::uint16_t lstatMode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return static_cast<std::uint16_t>(st.st_mode);
}

// Rounds up to a multiple of 128, the block size of MacBinary forks: 1000 gives 1024, 300 gives
// 384, 0 stays 0.
std::uint64_t padded(std::uint64_t length) { return (length + 127) / 128 * 128; }

// Reads four bytes most significant first; offset + 4 must not pass the end of bytes.
std::uint32_t bigEndian32(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

// Deterministic bytes running 0..250 and repeating every 251. Different seeds give different
// content, so a data fork and a resource fork can be told apart.
std::string pattern(std::size_t length, int seed) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + seed) % 251);
  return bytes;
}

// Records what the walk reports; answers ItemFailed with stopOnFailure.
class RecordingMonitor : public ZipProgressNotifier {
 public:
  struct Failure {
    std::string name;
    std::int32_t code;
    std::string message;
    bool stopOffered;
  };

  // Records the name, runs the onStart hook (which may delete files mid-walk), then requests an
  // abort only when the name equals abortAt.
  void ItemStarting(const FolderItem& item, bool& abort) override {
    started.push_back(item.Name());
    if (onStart) onStart(item);
    abort = item.Name() == abortAt;
  }
  // Keeps the stop value the archive offered before overwriting it with stopOnFailure, so tests
  // see both.
  void ItemFailed(const FolderItem& item, std::int32_t code, const std::string& message, bool& stop) override {
    failures.push_back({item.Name(), code, message, stop});
    stop = stopOnFailure;
  }
  void EntryProgress(const ZipEntry*, std::uint64_t, std::uint64_t, bool&) override {}

  std::function<void(const FolderItem&)> onStart;
  std::string abortAt;
  bool stopOnFailure = true;
  std::vector<std::string> started;
  std::vector<Failure> failures;
};

class ZipAddItemsTest : public test::ScratchFolderTest {
 protected:
  std::string archivePath() const { return path("out.zip"); }

  // true opens for writing; the read-only test opens an existing archive with false.
  void openNew(ZipArchive& archive) const { ASSERT_TRUE(archive.Open(FolderItem(archivePath()), true)); }

  // Beside the file, as macOS writes it on volumes without forks.
  void writeSidecar(const std::string& relative, const fx::AppleDoubleFields& fields) const {
    // rfind gives npos for a plain name, and npos + 1 wraps to 0. For "tree/r.txt" nameStart is 5
    // and the sidecar becomes "tree/._r.txt".
    const std::size_t nameStart = relative.rfind('/') + 1;  // 0 without a folder
    makeFile(relative.substr(0, nameStart) + "._" + relative.substr(nameStart), fx::appleDouble(fields));
  }

  // Checks the archive with unzip -t and Python's testzip, then lists it.
  std::map<std::string, PeerMember> peerMembers(const std::string& file) const {
    // Two independent readers must accept the archive: unzip's test mode must exit with 0, and
    // Python's testzip must print None.
    const fx::ToolResult test = fx::runTool("unzip -tq '" + file + "'");
    EXPECT_EQ(test.status, 0) << test.output;
    const std::string script = makeFile("list.py", kListScript);
    const fx::ToolResult listing = fx::runTool("python3 '" + script + "' '" + file + "'");
    EXPECT_EQ(listing.status, 0) << listing.output;
    std::istringstream lines(listing.output);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "None") << "testzip found a bad member";
    std::map<std::string, PeerMember> members;
    while (std::getline(lines, line)) {
      std::vector<std::string> fields;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
      // A member with empty data ends its line with a tab, and getline drops that empty last cell.
      // Padding back to eight cells keeps every index valid.
      fields.resize(8);
      // Keyed by member name, so the map and namesOf are sorted by name.
      PeerMember& member = members[fields[0]];
      member.size = std::stoull(fields[1]);
      member.method = std::stoi(fields[2]);
      member.attributes = static_cast<std::uint32_t>(std::stoul(fields[3]));
      member.hostSystem = std::stoi(fields[4]);
      member.extra = fromHex(fields[5]);
      member.dateTime = fields[6];
      member.data = fromHex(fields[7]);
    }
    return members;
  }

  static std::vector<std::string> namesOf(const std::map<std::string, PeerMember>& members) {
    std::vector<std::string> names;
    for (const auto& [name, member] : members) names.push_back(name);
    return names;
  }

  static std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }

  // Files, an empty file, nested folders, links to a file and a folder, a
  // hidden file and a file
  // whose sidecar holds a resource fork, type and creator.
  std::string makeTree(const std::string& name) const {
    // The tree yields ten members: eight files and links plus docs/ and docs/deeper/. The sidecar
    // ._r.txt is folded into r.txt and is not a member of its own.
    makeFolder(name + "/docs/deeper");
    // 404 repetitive bytes, so the test can expect deflate (method 8); the empty file is expected
    // stored (method 0).
    makeFile(name + "/a.txt", std::string(400, 'a') + "lpha");
    makeFile(name + "/empty.txt", "");
    makeFile(name + "/.hidden", "secret");
    makeFile(name + "/r.txt", pattern(1000, 1));
    fx::AppleDoubleFields fields;
    fields.resourceFork = pattern(300, 2);
    writeSidecar(name + "/r.txt", fields);
    makeFile(name + "/docs/b.txt", "bravo");
    makeFile(name + "/docs/deeper/c.bin", pattern(256, 3));
    // Relative links to a file and to a folder; both are expected as link members holding their
    // target text, and dirlink is not descended into.
    EXPECT_EQ(::symlink("a.txt", path(name + "/link").c_str()), 0);
    EXPECT_EQ(::symlink("docs", path(name + "/dirlink").c_str()), 0);
    return path(name);
  }

  static std::uint64_t sizeSum(const std::map<std::string, PeerMember>& members) {
    std::uint64_t total = 0;
    for (const auto& [name, member] : members) total += member.size;
    return total;
  }
};

TEST_F(ZipAddItemsTest, AddsAFolderTreeThatPeersReadBack) {
  const std::string tree = makeTree("tree");
  // tm_year counts from 1900 and tm_mon from 0, so this is 2020-05-06 07:08:10 local time. The
  // even seconds survive the two-second resolution of ZIP times, and tm_isdst -1 lets mktime
  // settle daylight saving.
  std::tm local{};
  local.tm_year = 120;
  local.tm_mon = 4;
  local.tm_mday = 6;
  local.tm_hour = 7;
  local.tm_min = 8;
  local.tm_sec = 10;
  local.tm_isdst = -1;
  // UTIME_OMIT leaves the access time alone; only the modification time is set.
  const timespec times[2] = {{0, UTIME_OMIT}, {std::mktime(&local), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (tree + "/a.txt").c_str(), times, 0), 0);
  {
    ZipArchive archive;
    openNew(archive);
    ASSERT_TRUE(archive.AddFolderContents(FolderItem(tree), "", ZipArchive::kMacModeForksAsMacBinary, 0, true))
        << archive.ErrorMessage();
    EXPECT_EQ(sorted(archive.AllEntriesAsRawPaths()),
              (std::vector<std::string>{".hidden", "a.txt", "dirlink", "docs/", "docs/b.txt", "docs/deeper/",
                                        "docs/deeper/c.bin", "empty.txt", "link", "r.txt"}));
    ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();
  }
  const auto members = peerMembers(archivePath());
  ASSERT_EQ(members.size(), 10u) << ::testing::PrintToString(namesOf(members));

  const PeerMember& text = members.at("a.txt");
  EXPECT_EQ(text.data, std::string(400, 'a') + "lpha");
  EXPECT_EQ(text.method, 8);
  EXPECT_EQ(text.hostSystem, 3);
  // The host system 3 is Unix, and the mode stored is exactly what lstat reports for the source.
  EXPECT_EQ(text.attributes >> 16, lstatMode(tree + "/a.txt"));
  EXPECT_EQ(text.dateTime, "2020-5-6 7:8:10");

  const PeerMember& empty = members.at("empty.txt");
  EXPECT_EQ(empty.size, 0u);
  EXPECT_EQ(empty.method, 0);

  EXPECT_EQ(members.at("link").data, "a.txt");
  EXPECT_EQ(members.at("link").attributes >> 16, lstatMode(tree + "/link"));
  // 0xA000 in the file-type bits marks a symbolic link.
  EXPECT_EQ(members.at("link").attributes >> 16 & 0xF000, 0xA000u);
  EXPECT_EQ(members.at("dirlink").data, "docs");
  EXPECT_EQ(members.at("dirlink").attributes >> 16 & 0xF000, 0xA000u);
  EXPECT_NE(members.at(".hidden").attributes & kHiddenAttribute, 0u);
  EXPECT_EQ(members.at("a.txt").attributes & kHiddenAttribute, 0u);
  EXPECT_EQ(members.at("docs/deeper/c.bin").data, pattern(256, 3));

  const PeerMember& folder = members.at("docs/");
  EXPECT_EQ(folder.attributes & 0xFFFF, kFolderAttribute);
  EXPECT_EQ(folder.attributes >> 16, lstatMode(tree + "/docs"));

  // The sidecar went into the member as its resource fork.
  const PeerMember& forked = members.at("r.txt");
  // r.txt became MacBinary: 128 header bytes, 1000 data bytes padded to 1024, and 300 fork bytes
  // padded to 384, 1536 in all.
  ASSERT_EQ(forked.size, 128u + 1024 + 384);
  EXPECT_EQ(forked.data.substr(128, 1000), pattern(1000, 1));
  EXPECT_EQ(forked.data.substr(128 + 1024, 300), pattern(300, 2));
  // MacBinary keeps type and creator at header offset 65, here taken from the sidecar written by
  // makeTree.
  EXPECT_EQ(forked.data.substr(65, 8), "TEXTttxt");
}

TEST_F(ZipAddItemsTest, InvisibleItemsAreLeftOutUnlessAsked) {
  const std::string tree = makeTree("tree");
  makeFile("tree/flagged.txt", "hidden by the Finder flag");
  fx::AppleDoubleFields invisible;
  invisible.finderFlags = kInvisibleFinderFlag;
  writeSidecar("tree/flagged.txt", invisible);

  ZipArchive archive;
  openNew(archive);
  // With the last argument false, both the dot file and the file marked invisible by its sidecar's
  // Finder flag are left out.
  ASSERT_TRUE(archive.AddFolderContents(FolderItem(tree), "", ZipArchive::kMacModePlain, 0, false))
      << archive.ErrorMessage();
  const std::vector<std::string> names = archive.AllEntriesAsRawPaths();
  EXPECT_EQ(std::count(names.begin(), names.end(), ".hidden"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "flagged.txt"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "a.txt"), 1);
}

TEST_F(ZipAddItemsTest, PathPrefixesEveryMember) {
  struct Case {
    std::string path;
    std::string prefix;
  };
  // An empty path and "/" give no prefix, a missing trailing slash is added, and doubled slashes
  // collapse.
  const std::vector<Case> cases = {{"", ""}, {"/", ""}, {"pre", "pre/"}, {"pre/", "pre/"}, {"a//b", "a/b/"}};
  makeFolder("src/sub");
  makeFile("src/f.txt", "f");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ZipArchive archive;
    ASSERT_TRUE(archive.Open(FolderItem(path("p.zip")), true));
    ASSERT_TRUE(archive.AddFolderContents(FolderItem(path("src")), c.path, ZipArchive::kMacModePlain, 0, false))
        << archive.ErrorMessage();
    EXPECT_EQ(sorted(archive.AllEntriesAsRawPaths()),
              (std::vector<std::string>{c.prefix + "f.txt", c.prefix + "sub/"}));
    // Each case writes a fresh p.zip, so the previous one is removed.
    archive.Close();
    std::filesystem::remove(path("p.zip"));
  }
}

TEST_F(ZipAddItemsTest, ExternalAttributesCarryModeHiddenAndReadOnly) {
  struct Case {
    std::string name;
    std::string member;
    std::uint32_t lowBits;
  };
  makeFolder("docs");
  makeFile("plain.txt", "p");
  ASSERT_EQ(::chmod(path("plain.txt").c_str(), 0640), 0);
  makeFile(".dot", "d");
  makeFile("flagged.txt", "f");
  fx::AppleDoubleFields invisible;
  invisible.finderFlags = kInvisibleFinderFlag;
  writeSidecar("flagged.txt", invisible);
  makeFile("locked.txt", "l");
  lock(path("locked.txt"));
  ASSERT_EQ(::symlink("nowhere", path("dangling").c_str()), 0);
  // Low bits: folders get the folder bit; a dot name or the Finder flag sets hidden; a locked file
  // is read-only. A dangling link and a plain file get none.
  const std::vector<Case> cases = {{"docs", "docs/", kFolderAttribute},
                                   {"dangling", "dangling", 0},
                                   {"plain.txt", "plain.txt", 0},
                                   {".dot", ".dot", kHiddenAttribute},
                                   {"flagged.txt", "flagged.txt", kHiddenAttribute},
                                   {"locked.txt", "locked.txt", kReadOnlyAttribute}};
  {
    ZipArchive archive;
    openNew(archive);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::int32_t index = archive.AddItemToRoot(FolderItem(path(c.name)), ZipArchive::kMacModePlain, true);
      // Entry indices start at 1, so 0 or less means the add failed.
      ASSERT_GT(index, 0) << archive.ErrorMessage();
      const auto entry = archive.Entry(index);
      EXPECT_EQ(entry->RawPath(), c.member);
      EXPECT_EQ(entry->OSMadeBy(), 3);
    }
    ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();
  }
  const auto members = peerMembers(archivePath());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PeerMember& member = members.at(c.member);
    EXPECT_EQ(member.attributes & 0xFFFF, c.lowBits);
    EXPECT_EQ(member.attributes >> 16, lstatMode(path(c.name)));
    EXPECT_EQ(member.hostSystem, 3);
  }
  // 0100000 marks a regular file, plus the 0640 set by chmod above.
  EXPECT_EQ(members.at("plain.txt").attributes >> 16, 0100640u);
}

TEST_F(ZipAddItemsTest, MacModeDecidesBetweenPlainAndMacBinary) {
  struct Case {
    std::string name;
    std::size_t dataLength;
    std::optional<std::size_t> forkLength;  // a sidecar with TEXT/ttxt, and a fork when above 0
    std::int32_t macMode;
    bool addMacSpecifica;
    std::uint64_t size;
    bool macBinary;
    std::uint16_t extraId;  // 0: no extra field
  };
  constexpr std::int32_t kPlain = ZipArchive::kMacModePlain;
  constexpr std::int32_t kForks = ZipArchive::kMacModeForksAsMacBinary;
  constexpr std::int32_t kAll = ZipArchive::kMacModeAllAsMacBinary;
  // Sizes: 130 data bytes with no fork give 128 + 256 = 384, and 1000 data with 300 fork give 128
  // + 1024 + 384 = 1536. The last mimetype case gives 128 + 128 + 384 = 640. Files without a fork
  // stay plain, and only the typed.txt case with Mac specifics on expects the short extra field.
  const std::vector<Case> cases = {
      {"two.bin", 130, std::nullopt, kAll, false, 384, true, 0x2605},
      {"forked.txt", 1000, 300, kForks, false, 128 + 1024 + 384, true, 0x2605},
      {"typed.txt", 1000, 0, kForks, true, 1000, false, 0x2705},
      {"typed.txt", 1000, 0, kForks, false, 1000, false, 0},
      {"untyped.txt", 1000, std::nullopt, kForks, true, 1000, false, 0},
      {"forked.txt", 1000, 300, kPlain, false, 1000, false, 0},
      {"mimetype", 20, 0, kForks, true, 20, false, 0},
      {"mimetype", 20, 300, kForks, true, 128 + 128 + 384, true, 0},
  };
  std::vector<std::string> members;
  {
    ZipArchive archive;
    openNew(archive);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(std::to_string(i) + " " + c.name);
      // Each case gets its own caseN folder, so repeated names do not collide on disk or in the
      // archive.
      const std::string relative = "case" + std::to_string(i) + "/" + c.name;
      makeFolder("case" + std::to_string(i));
      makeFile(relative, pattern(c.dataLength, static_cast<int>(i)));
      if (c.forkLength) {
        fx::AppleDoubleFields fields;
        fields.resourceFork = pattern(*c.forkLength, 100 + static_cast<int>(i));
        writeSidecar(relative, fields);
      }
      const FolderItem file(path(relative));
      // The size predicted before adding must equal the size of the entry actually stored.
      EXPECT_EQ(archive.CalcItemSize(file, c.macMode), static_cast<std::int64_t>(c.size));
      // Set per case before each add, because the setting applies to the items added after it.
      archive.SetAddMacSpecifica(c.addMacSpecifica);
      const std::int32_t index = archive.AddItemWithRawPath(file, relative, c.macMode);
      ASSERT_GT(index, 0) << archive.ErrorMessage();
      EXPECT_EQ(archive.Entry(index)->Size(), c.size);
      members.push_back(relative);
    }
    ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();
  }
  const auto peer = peerMembers(archivePath());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::to_string(i) + " " + c.name);
    const PeerMember& member = peer.at(members[i]);
    ASSERT_EQ(member.size, c.size);
    const std::string data = pattern(c.dataLength, static_cast<int>(i));
    if (!c.macBinary) {
      EXPECT_EQ(member.data, data);
    } else {
      // Header byte 1 holds the name length and the name follows from byte 2; the data and fork
      // lengths are big-endian at offsets 83 and 87.
      EXPECT_EQ(member.data[1], static_cast<char>(c.name.size()));
      EXPECT_EQ(member.data.substr(2, c.name.size()), c.name);
      EXPECT_EQ(bigEndian32(member.data, 83), c.dataLength);
      EXPECT_EQ(bigEndian32(member.data, 87), c.forkLength.value_or(0));
      EXPECT_EQ(member.data.substr(128, c.dataLength), data);
      // After the data fork, padded to 128, comes the resource fork padded with zeros to its own
      // multiple of 128. With no fork nothing follows.
      EXPECT_EQ(member.data.substr(128 + padded(c.dataLength)),
                pattern(c.forkLength.value_or(0), 100 + static_cast<int>(i)) +
                    std::string(padded(c.forkLength.value_or(0)) - c.forkLength.value_or(0), '\0'));
    }
    if (c.extraId == 0) {
      EXPECT_EQ(member.extra, "");
    } else {
      ASSERT_GE(member.extra.size(), 4u);
      // The first two extra-field bytes are the little-endian header id.
      EXPECT_EQ(static_cast<unsigned char>(member.extra[0]) | static_cast<unsigned char>(member.extra[1]) << 8,
                c.extraId);
    }
    if (c.extraId == 0x2705) {
      // id, a 12-byte length, then ZPIT plus the four-byte type and creator.
      EXPECT_EQ(member.extra, fx::le16(0x2705) + fx::le16(12) + "ZPITTEXTttxt");
    }
  }
}

TEST_F(ZipAddItemsTest, CalcFolderSizeCountsWhatAddingFeeds) {
  const std::string tree = makeTree("tree");
  for (const std::int32_t macMode :
       {ZipArchive::kMacModePlain, ZipArchive::kMacModeForksAsMacBinary, ZipArchive::kMacModeAllAsMacBinary}) {
    for (const bool includeInvisible : {false, true}) {
      SCOPED_TRACE(std::to_string(macMode) + (includeInvisible ? " with invisible" : ""));
      ZipArchive unopened;
      // Computed on an archive never opened, then compared with the sizes the peers read from an
      // archive built with the same settings. This runs once for each of the three modes, with and
      // without invisible items.
      const std::int64_t calculated = unopened.CalcFolderSize(FolderItem(tree), macMode, 0, includeInvisible);
      {
        ZipArchive archive;
        openNew(archive);
        ASSERT_TRUE(archive.AddFolderContents(FolderItem(tree), "", macMode, 0, includeInvisible));
        ASSERT_TRUE(archive.Close());
      }
      EXPECT_EQ(calculated, static_cast<std::int64_t>(sizeSum(peerMembers(archivePath()))));
      std::filesystem::remove(archivePath());
    }
  }
}

TEST_F(ZipAddItemsTest, ExtractedMacDataSurvivesAddingBack) {
  fx::AppleDoubleFields fields;
  fields.type = "APPL";
  fields.creator = "Vlmr";
  fields.resourceFork = pattern(700, 9);
  fx::ZipFixture fixture;
  fixture.add("a.txt", "the data fork of a")
      .add("b.txt", "no Mac data")
      .add("__MACOSX/", "", 0)
      .add("__MACOSX/._a.txt", fx::appleDouble(fields));
  // A fixture like one made on macOS: a.txt's type, creator and resource fork travel in an
  // AppleDouble sidecar under __MACOSX.
  makeFile("in.zip", fixture.bytes());

  const auto extract = [this](const std::string& archiveFile, const std::string& folder) {
    ZipArchive archive;
    ASSERT_TRUE(archive.Open(FolderItem(archiveFile), false)) << archive.ErrorMessage();
    const auto root = archive.Tree(false);
    ASSERT_TRUE(root->ExtractInto(FolderItem(makeFolder(folder)))) << root->LastErrorMessage();
  };
  const auto metadata = [this](const std::string& relative) {
    MacMetadata loaded;
    EXPECT_TRUE(MacMetadataStore(path(relative)).Load(loaded));
    return loaded;
  };

  extract(path("in.zip"), "first");
  // Extraction stored the sidecar's fork as local Mac metadata of a.txt, which the re-add below
  // must pick up.
  ASSERT_EQ(metadata("first/a.txt").resourceFork, fields.resourceFork);
  {
    ZipArchive archive;
    openNew(archive);
    ASSERT_TRUE(
        archive.AddFolderContents(FolderItem(path("first")), "", ZipArchive::kMacModeForksAsMacBinary, 0, false))
        << archive.ErrorMessage();
    ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();
  }
  // Re-adding writes no __MACOSX members: the Mac data goes inside a.txt itself.
  EXPECT_EQ(namesOf(peerMembers(archivePath())), (std::vector<std::string>{"a.txt", "b.txt"}));
  extract(archivePath(), "second");

  const MacMetadata restored = metadata("second/a.txt");
  EXPECT_EQ(restored.type, "APPL");
  EXPECT_EQ(restored.creator, "Vlmr");
  EXPECT_EQ(restored.resourceFork, fields.resourceFork);
  EXPECT_EQ(contents(path("second/a.txt")), "the data fork of a");
  EXPECT_EQ(contents(path("second/b.txt")), "no Mac data");
  // A file that had no Mac data must not gain any on the round trip.
  EXPECT_TRUE(metadata("second/b.txt").IsEmpty());
}

// A file or folder that is gone by the time it is added: the monitor decides
// whether the walk goes on; the archive keeps every member stored before.
TEST_F(ZipAddItemsTest, VanishedItemIsReportedAndTheArchiveStaysValid) {
  struct Case {
    std::string vanishing;
    bool stop;
    std::string failedItem;  // the walk reports a subfolder through the folder it walks
  };
  const std::vector<Case> cases = {
      {"b.txt", false, "b.txt"}, {"b.txt", true, "b.txt"}, {"sub", false, "src"}, {"sub", true, "src"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vanishing + (c.stop ? " stop" : " go on"));
    std::filesystem::remove_all(path("src"));
    makeFolder("src/sub");
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) makeFile(std::string("src/") + name, name);
    makeFile("first.txt", "stored before");
    auto monitor = std::make_shared<RecordingMonitor>();
    monitor->stopOnFailure = c.stop;
    // Deletes the vanishing file when it starts. For "sub" it deletes the folder as soon as the
    // first item starts, since the hook runs after that name is recorded.
    monitor->onStart = [&](const FolderItem& item) {
      if (item.Name() == c.vanishing || (c.vanishing == "sub" && monitor->started.size() == 1)) {
        std::filesystem::remove_all(path("src/" + c.vanishing));
      }
    };
    std::vector<std::string> expected = {"first.txt"};
    {
      ZipArchive archive;
      openNew(archive);
      ASSERT_GT(archive.AddItemToRoot(FolderItem(path("first.txt")), ZipArchive::kMacModePlain, true), 0);
      archive.SetProgressMonitor(monitor);
      // The walk succeeds only when the monitor lets it go on. Either way ErrorMessage keeps the
      // failure's text.
      EXPECT_EQ(archive.AddFolderContents(FolderItem(path("src")), "", ZipArchive::kMacModePlain, 0, false), !c.stop);
      EXPECT_EQ(archive.ErrorMessage(), kOpenDataFailed);
      ASSERT_EQ(monitor->failures.size(), 1u);
      EXPECT_EQ(monitor->failures[0].name, c.failedItem);
      EXPECT_EQ(monitor->failures[0].code, ZipArchive::kSourceNotOpened);
      EXPECT_EQ(monitor->failures[0].message, kOpenDataFailed);
      // The archive offers false as stop; the recorded value shows it before the monitor
      // overwrites it.
      EXPECT_FALSE(monitor->failures[0].stopOffered);
      // Expected members are those the walk started, minus the vanished one, cut off at the
      // vanished item when the monitor stops.
      for (const std::string& name : monitor->started) {
        if (name == c.vanishing && c.stop) break;
        if (name != c.vanishing) expected.push_back(name);
      }
      // The subfolder's own member appears only when it survived and the walk went on.
      if (c.vanishing != "sub" && !c.stop) expected.push_back("sub/");
      ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();
    }
    const auto members = peerMembers(archivePath());
    EXPECT_EQ(namesOf(members), sorted(expected));
    // The member stored before the failing walk is still intact in the closed archive.
    EXPECT_EQ(members.at("first.txt").data, "stored before");
    std::filesystem::remove(archivePath());
  }
}

TEST_F(ZipAddItemsTest, SpecialFilesAreSkippedWithoutBlocking) {
  for (const bool withMonitor : {false, true}) {
    SCOPED_TRACE(withMonitor ? "monitor goes on" : "no monitor");
    std::filesystem::remove_all(path("src"));
    makeFolder("src");
    makeFile("src/a.txt", "a");
    // A FIFO would block a reader that opens it; the test expects it to be skipped with
    // kNotStorable and no hang.
    ASSERT_EQ(::mkfifo(path("src/pipe").c_str(), 0644), 0);
    makeFile("first.txt", "stored before");
    ZipArchive archive;
    openNew(archive);
    ASSERT_EQ(archive.AddItemToRoot(FolderItem(path("first.txt")), ZipArchive::kMacModePlain, true), 1);
    auto monitor = std::make_shared<RecordingMonitor>();
    monitor->stopOnFailure = false;
    if (withMonitor) archive.SetProgressMonitor(monitor);
    // Without a monitor the failure ends the walk with false; a monitor that goes on lets it
    // finish with true and store a.txt.
    EXPECT_EQ(archive.AddFolderContents(FolderItem(path("src")), "", ZipArchive::kMacModePlain, 0, false), withMonitor);
    EXPECT_EQ(archive.ErrorMessage(), kNotStorable);
    const std::vector<std::string> names = archive.AllEntriesAsRawPaths();
    EXPECT_EQ(std::count(names.begin(), names.end(), "pipe"), 0);
    if (withMonitor) {
      EXPECT_EQ(names, (std::vector<std::string>{"first.txt", "a.txt"}));
    }
    ASSERT_TRUE(archive.Close());
    const auto members = peerMembers(archivePath());
    EXPECT_EQ(namesOf(members), sorted(names));
    std::filesystem::remove(archivePath());
  }
}

TEST_F(ZipAddItemsTest, BadItemsAreRefusedAndEarlierMembersKept) {
  struct Case {
    std::string label;
    FolderItem item;
    std::string name;
    std::int32_t result;
    std::string message;
  };
  makeFile("first.txt", "stored before");
  makeFile("file.txt", "f");
  makeFolder("folder");
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0644), 0);
  // Sparse: nothing of it is read before it is refused.
  std::filesystem::resize_file(makeFile("huge.bin", ""), std::uint64_t{1} << 32);
  const std::vector<Case> cases = {
      {"no item", FolderItem(), "x", 0, "no file reference given"},
      {"empty name", FolderItem(path("file.txt")), "", ZipArchive::kEmptyName, "Name must not be empty"},
      {"folder with empty name", FolderItem(path("folder")), "", ZipArchive::kEmptyName, "Name must not be empty"},
      {"missing file", FolderItem(path("missing.txt")), "missing.txt", ZipArchive::kSourceNotOpened, kOpenDataFailed},
      {"fifo", FolderItem(path("pipe")), "pipe", ZipArchive::kSourceNotOpened, kNotStorable},
      {"4 GiB", FolderItem(path("huge.bin")), "huge.bin", ZipArchive::kAddFailed, "File too large for a ZIP archive without ZIP64"},
  };
  {
    ZipArchive archive;
    openNew(archive);
    ASSERT_EQ(archive.AddItemToRoot(FolderItem(path("first.txt")), ZipArchive::kMacModePlain, true), 1);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      // Each refused item returns its code and message and adds no entry, as the EntryCount check
      // below confirms.
      EXPECT_EQ(archive.AddItemWithRawPath(c.item, c.name, ZipArchive::kMacModePlain), c.result);
      EXPECT_EQ(archive.ErrorMessage(), c.message);
    }
    // Calculating the size still works for the file that adding refused.
    EXPECT_EQ(archive.CalcItemSize(FolderItem(path("huge.bin")), ZipArchive::kMacModePlain), std::int64_t{1} << 32);
    EXPECT_FALSE(archive.AddFolderContents(FolderItem(), "", ZipArchive::kMacModePlain, 0, false));
    EXPECT_EQ(archive.ErrorMessage(), "no folder reference given");
    // A file passed as a folder is refused with the same message as no item at all.
    EXPECT_FALSE(archive.AddFolderContents(FolderItem(path("file.txt")), "", ZipArchive::kMacModePlain, 0, false));
    EXPECT_EQ(archive.ErrorMessage(), "no folder reference given");
    // A missing folder makes the size calculation return kAddException instead of a size.
    EXPECT_EQ(archive.CalcFolderSize(FolderItem(), ZipArchive::kMacModePlain, 0, false), ZipArchive::kAddException);
    EXPECT_EQ(archive.EntryCount(), 1);
    ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();
  }
  const auto members = peerMembers(archivePath());
  EXPECT_EQ(namesOf(members), std::vector<std::string>{"first.txt"});
  EXPECT_EQ(members.at("first.txt").data, "stored before");
}

TEST_F(ZipAddItemsTest, MonitorAbortStopsTheWalkBeforeTheItem) {
  makeFolder("src");
  makeFile("src/a.txt", "a");
  makeFile("src/b.txt", "b");
  auto monitor = std::make_shared<RecordingMonitor>();
  monitor->abortAt = "b.txt";
  makeFile("first.txt", "stored before");
  ZipArchive archive;
  openNew(archive);
  ASSERT_EQ(archive.AddItemToRoot(FolderItem(path("first.txt")), ZipArchive::kMacModePlain, true), 1);
  archive.SetProgressMonitor(monitor);
  EXPECT_FALSE(archive.AddFolderContents(FolderItem(path("src")), "", ZipArchive::kMacModePlain, 0, false));
  // No failure is reported for an abort; it only sets this message and makes the walk return
  // false.
  EXPECT_EQ(archive.ErrorMessage(), "Aborted");
  const std::vector<std::string> names = archive.AllEntriesAsRawPaths();
  EXPECT_EQ(std::count(names.begin(), names.end(), "b.txt"), 0);
  EXPECT_TRUE(monitor->failures.empty());
  ASSERT_TRUE(archive.Close());
  // After the abort the archive still closes into a file whose members match the entries stored.
  EXPECT_EQ(namesOf(peerMembers(archivePath())), sorted(names));
}

TEST_F(ZipAddItemsTest, ReadOnlyArchiveRefusesAddingButStillCalculates) {
  makeFile("ro.zip", fx::ZipFixture().add("kept.txt", "kept").bytes());
  makeFile("file.txt", std::string(130, 'x'));
  makeFolder("src");
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(FolderItem(path("ro.zip")), false));
  // Adding returns index 0 on an archive opened read-only, and adding a folder returns false, with
  // the same message.
  EXPECT_EQ(archive.AddItemToRoot(FolderItem(path("file.txt")), ZipArchive::kMacModePlain, true), 0);
  EXPECT_EQ(archive.ErrorMessage(), "Archive was opened read-only");
  EXPECT_FALSE(archive.AddFolderContents(FolderItem(path("src")), "", ZipArchive::kMacModePlain, 0, false));
  EXPECT_EQ(archive.ErrorMessage(), "Archive was opened read-only");
  // The size calculation needs no writable archive: 130 bytes as MacBinary are 128 + 256 = 384.
  EXPECT_EQ(archive.CalcItemSize(FolderItem(path("file.txt")), ZipArchive::kMacModeAllAsMacBinary), 384);
  EXPECT_EQ(archive.EntryCount(), 1);
}

}  // namespace
}  // namespace velmar
