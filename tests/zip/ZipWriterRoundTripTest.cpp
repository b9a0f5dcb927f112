// Property test of the writer: random trees are added, read back by the
// package, unzip and Python's zipfile, then thinned out by removals and
// compactions in random order and read back again. Each tree has its own
// seed, printed on failure; VELMAR_ROUNDTRIP_SEED and VELMAR_ROUNDTRIP_TREES
// replay one or run more.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "support/FolderItemTestSupport.h"
#include "platform/MacMetadata.h"
#include "platform/MacMetadataStore.h"
#include "platform/TextEncoding.h"
#include "support/ZipArchiveTestSupport.h"
#include "zip/ZipArchive.h"
#include "zip/ZipFolderItem.h"

namespace velmar {
namespace {

namespace fs = std::filesystem;
using testing::runTool;
using testing::ToolResult;

// Stores a file's resource fork and type: the Mac data round-trips.
constexpr std::int32_t kMacModeWithMacData = ZipArchive::kMacModeForksAsMacBinary;
constexpr std::int32_t kNoAliasHandling = 0;
constexpr bool kIncludeInvisible = true;
constexpr std::size_t kLargeFileLimit = 3 << 20;
const std::string kNoCode(4, '\0');

std::uint64_t settingOr(const char* variable, std::uint64_t fallback) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

// What one item of a tree is, as the tree on disk and every reader see it.
struct ItemRecord {
  char kind = '?';  // 'f' file, 'd' folder, 'l' link
  mode_t permissions = 0;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  std::string linkTarget;
  std::string macType, macCreator;
  std::uint32_t forkCrc = 0;
  std::uint64_t forkSize = 0;

  bool operator==(const ItemRecord&) const = default;
};
using TreeRecord = std::map<std::string, ItemRecord>;  // by path, folders with a trailing "/"

std::ostream& operator<<(std::ostream& out, const ItemRecord& item) {
  return out << item.kind << " " << std::oct << item.permissions << std::dec << " " << item.size << " crc "
             << item.crc << " -> '" << item.linkTarget << "' mac '" << item.macType << item.macCreator << "' fork "
             << item.forkSize;
}

std::uint32_t crcOf(const std::string& bytes) {
  return static_cast<std::uint32_t>(
      ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ItemRecord fileRecord(const fs::path& path, const struct stat& st) {
  ItemRecord item;
  item.kind = 'f';
  item.permissions = st.st_mode & 07777;
  const std::string bytes = readFile(path);
  item.size = bytes.size();
  item.crc = crcOf(bytes);
  MacMetadata metadata;
  EXPECT_TRUE(MacMetadataStore(path.string()).Load(metadata)) << path;
  // Finder flags are left out: extraction marks a dot file invisible.
  if (metadata.type != kNoCode || metadata.creator != kNoCode) {
    item.macType = metadata.type;
    item.macCreator = metadata.creator;
  }
  item.forkSize = metadata.resourceFork.size();
  item.forkCrc = crcOf(metadata.resourceFork);
  return item;
}

// Every item below root except the AppleDouble sidecars, whose content shows
// in the record of the item they belong to.
TreeRecord recordTree(const fs::path& root) {
  TreeRecord tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    if (path.filename().string().starts_with("._")) continue;
    // Not fs::relative: it resolves links, and a link would stand for its target.
    const std::string relative = path.lexically_relative(root).string();
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    if (S_ISLNK(st.st_mode)) {
      ItemRecord& link = tree[relative];
      link.kind = 'l';
      link.linkTarget = fs::read_symlink(path).string();
    } else if (S_ISDIR(st.st_mode)) {
      ItemRecord& folder = tree[relative + "/"];
      folder.kind = 'd';
      folder.permissions = st.st_mode & 07777;
    } else {
      tree[relative] = fileRecord(path, st);
    }
  }
  return tree;
}

// Makes random trees: names in several scripts, empty files and folders,
// links, Mac data in sidecars, sizes from nothing to a few MiB.
class TreeMaker {
 public:
  TreeMaker(std::uint64_t seed, bool latinOnly) : mRandom(seed), mLatinOnly(latinOnly) {}

  void make(const fs::path& root) {
    fs::create_directories(root);
    makeFolderContents(root, 0);
  }

 private:
  std::size_t below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(mRandom); }
  bool chance(double p) { return std::bernoulli_distribution(p)(mRandom); }

  std::string name() {
    static const std::vector<std::string> kAnyScript = {
        "Übung", "café", "Straße", "Αλφάβητο", "Привет", "漢字", "שלום", "read me", "(1) a-b_c.d", "😀 Emoji", ".hidden"};
    static const std::vector<std::string> kLatin = {"Übung", "café", "Straße", "read me", "(1) a-b_c.d", ".hidden"};
    const std::vector<std::string>& pool = mLatinOnly ? kLatin : kAnyScript;
    return pool[below(pool.size())] + " " + std::to_string(++mCounter);
  }

  std::size_t fileSize() {
    if (chance(0.2)) return 0;
    if (chance(0.03)) return below(kLargeFileLimit);
    return below(chance(0.5) ? 300 : 20000);
  }

  std::string bytes(std::size_t size) {
    std::string data(size, '\0');
    // Half text that deflates well, half noise that does not.
    const bool text = chance(0.5);
    for (char& c : data) c = static_cast<char>(text ? 'a' + below(6) : below(256));
    return data;
  }

  void makeFile(const fs::path& path) {
    static constexpr mode_t kModes[] = {0644, 0600, 0755, 0444};
    std::ofstream(path, std::ios::binary) << bytes(fileSize());
    ::chmod(path.c_str(), kModes[below(std::size(kModes))]);
    if (!chance(0.25)) return;
    MacMetadata metadata;
    metadata.type = std::string{"TEXTAPPLBINA"}.substr(4 * below(3), 4);
    metadata.creator = std::string{"ttxtVLMRSIT!"}.substr(4 * below(3), 4);
    if (chance(0.5)) metadata.resourceFork = bytes(below(4000) + 1);
    ASSERT_TRUE(MacMetadataStore(path.string()).Store(metadata)) << path;
  }

  void makeFolderContents(const fs::path& folder, int depth) {
    std::vector<fs::path> files;
    const std::size_t count = depth == 0 ? 1 + below(8) : below(5);
    for (std::size_t i = 0; i < count; ++i) {
      const fs::path path = folder / name();
      if (depth < 3 && chance(0.3)) {
        fs::create_directory(path);
        makeFolderContents(path, depth + 1);
        ::chmod(path.c_str(), chance(0.5) ? 0755 : 0700);
      } else if (!files.empty() && chance(0.15)) {
        fs::create_symlink(files[below(files.size())].filename(), path);
      } else {
        makeFile(path);
        files.push_back(path);
      }
    }
  }

  std::mt19937_64 mRandom;
  bool mLatinOnly;
  int mCounter = 0;
};

// Python's zipfile lists each member: name, size, Unix mode, CRC of its bytes.
// zipfile reads names without the UTF-8 flag as DOS Latin US, as they were written.
TreeRecord pythonRecord(const std::string& archive) {
  const ToolResult run = runTool("python3 - '" + archive + "' <<'PYEOF'\n" + R"py(
import sys, zipfile, zlib
with zipfile.ZipFile(sys.argv[1]) as z:
    print('TESTZIP', z.testzip())
    for i in z.infolist():
        print(i.filename, i.file_size, i.external_attr >> 16, zlib.crc32(z.read(i)), sep='\t')
)py" + "PYEOF\n");
  EXPECT_EQ(run.status, 0) << run.output;
  std::istringstream lines(run.output);
  std::string line;
  EXPECT_TRUE(std::getline(lines, line) && line == "TESTZIP None") << run.output;
  TreeRecord members;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name;
    std::getline(fields, name, '\t');
    ItemRecord& member = members[name];
    std::uint32_t mode = 0;
    fields >> member.size >> mode >> member.crc;
    member.permissions = mode;
  }
  return members;
}

// What Python must see of a tree: plain files and links byte for byte (a file
// with a resource fork is wrapped as MacBinary, so only its name), folders by name.
void expectPythonSees(const TreeRecord& tree, const TreeRecord& python) {
  std::vector<std::string> expectedNames, seenNames;
  for (const auto& [name, item] : tree) expectedNames.push_back(name);
  for (const auto& [name, member] : python) seenNames.push_back(name);
  ASSERT_EQ(seenNames, expectedNames);
  for (const auto& [name, item] : tree) {
    const ItemRecord& member = python.at(name);
    SCOPED_TRACE(name);
    if (item.kind == 'l') {
      EXPECT_EQ(member.size, item.linkTarget.size());
      EXPECT_EQ(member.crc, crcOf(item.linkTarget));
      EXPECT_EQ(member.permissions & S_IFMT, static_cast<mode_t>(S_IFLNK));
    } else if (item.kind == 'f' && item.forkSize == 0) {
      EXPECT_EQ(member.size, item.size);
      EXPECT_EQ(member.crc, item.crc);
      EXPECT_EQ(member.permissions, S_IFREG | item.permissions);
    } else if (item.kind == 'd') {
      EXPECT_EQ(member.permissions, S_IFDIR | item.permissions);
    }
  }
}

class ZipWriterRoundTripTest : public test::ScratchFolderTest {
 protected:
  struct Trial {
    std::uint64_t seed;
    TextEncoding encoding;
    bool compress;
  };

  Trial trial(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    const bool latinOnly = random() % 4 == 0;
    return {seed, latinOnly ? ZipArchive::EncodedAsDOSLatinUS() : ZipArchive::EncodedAsUnicode(), random() % 2 == 0};
  }

  void addTree(const Trial& t, const std::string& source, const std::string& archive) {
    ZipArchive zip;
    ASSERT_TRUE(zip.Open(FolderItem(archive), true, t.encoding, false, true)) << zip.ErrorMessage();
    zip.SetAddMacSpecifica(true);
    ASSERT_TRUE(zip.AddFolderContents(FolderItem(source), "", kMacModeWithMacData, kNoAliasHandling,
                                      kIncludeInvisible, t.compress))
        << zip.ErrorMessage();
    ASSERT_TRUE(zip.Close()) << zip.ErrorMessage();
  }

  // The package, unzip and Python all read back the tree now at source.
  void expectReadersAgree(const Trial& t, const std::string& source, const std::string& archive,
                          const std::string& extracted) {
    const TreeRecord expected = recordTree(source);
    {
      ZipArchive zip;
      ASSERT_TRUE(zip.Open(FolderItem(archive), false, t.encoding, false, true)) << zip.ErrorMessage();
      fs::remove_all(extracted);
      fs::create_directories(extracted);
      const auto root = zip.Tree(false);
      ASSERT_TRUE(root->ExtractInto(FolderItem(extracted))) << root->LastErrorMessage();
    }
    const TreeRecord unpacked = recordTree(extracted);
    EXPECT_EQ(unpacked, expected);
    // unzip calls an archive without members a failure.
    if (!expected.empty()) {
      const ToolResult unzip = runTool("unzip -tqq '" + archive + "'");
      EXPECT_EQ(unzip.status, 0) << unzip.output;
    }
    expectPythonSees(expected, pythonRecord(archive));
  }

  // Removes about a third of the files and links, from the archive and from
  // source alike, compacting now and then.
  void thinOut(std::uint64_t seed, const TextEncoding& encoding, const std::string& source, const std::string& archive) {
    std::mt19937_64 random(seed ^ 0x9E3779B97F4A7C15u);
    ZipArchive zip;
    ASSERT_TRUE(zip.Open(FolderItem(archive), true, encoding, false, true)) << zip.ErrorMessage();
    std::vector<std::string> names = zip.AllEntriesAsRawPaths();
    std::shuffle(names.begin(), names.end(), random);
    for (const std::string& name : names) {
      if (name.ends_with("/") || random() % 3 != 0) continue;
      const std::int32_t index = zip.EntryIdxByRawPath(name, 1);
      ASSERT_GT(index, 0) << name;
      ASSERT_TRUE(zip.RemoveEntry(index)) << zip.ErrorMessage();
      removeFromSource(source, name);
      if (random() % 4 == 0) {
        ASSERT_TRUE(zip.Compact()) << zip.ErrorMessage();
      }
    }
    if (random() % 2 == 0) {
      ASSERT_TRUE(zip.Compact()) << zip.ErrorMessage();
    }
    ASSERT_TRUE(zip.Close()) << zip.ErrorMessage();
  }

  static void removeFromSource(const std::string& source, const std::string& rawName) {
    const fs::path item = fs::path(source) / rawName;
    fs::remove(item);
    fs::remove(item.parent_path() / MacMetadataStore::SidecarName(item.filename().string()));
  }
};

TEST_F(ZipWriterRoundTripTest, RandomTreesReadBackAfterAddingRemovingAndCompacting) {
  const std::uint64_t firstSeed = settingOr("VELMAR_ROUNDTRIP_SEED", 20261213);
  const std::uint64_t trees = settingOr("VELMAR_ROUNDTRIP_TREES", 200);
  for (std::uint64_t seed = firstSeed; seed < firstSeed + trees; ++seed) {
    SCOPED_TRACE("tree seed " + std::to_string(seed) + " (replay: VELMAR_ROUNDTRIP_SEED=" + std::to_string(seed) +
                 " VELMAR_ROUNDTRIP_TREES=1)");
    const Trial t = trial(seed);
    const std::string base = path(std::to_string(seed));
    const std::string source = base + "/source", archive = base + "/tree.zip", extracted = base + "/extracted";
    TreeMaker(seed, t.encoding != ZipArchive::EncodedAsUnicode()).make(source);
    addTree(t, source, archive);
    expectReadersAgree(t, source, archive, extracted);
    thinOut(seed, t.encoding, source, archive);
    expectReadersAgree(t, source, archive, extracted);
    if (HasFailure()) return;
    fs::remove_all(base);
  }
}

// Readers take names without flag bit 11 as DOS Latin US: UTF-8 names need it,
// ASCII names and names in the DOS encoding go without.
TEST_F(ZipWriterRoundTripTest, NonAsciiUtf8NamesCarryTheUtf8Flag) {
  struct Case {
    TextEncoding encoding;
    std::string name;
    bool flagged;
  };
  const std::vector<Case> cases = {
      {ZipArchive::EncodedAsUnicode(), "plain.txt", false},
      {ZipArchive::EncodedAsUnicode(), "Grüße.txt", true},
      {ZipArchive::EncodedAsUnicode(), "漢字.txt", true},
      {ZipArchive::EncodedAsDOSLatinUS(), "Grüße.txt", false},
  };
  const std::string file = path("file.txt");
  std::ofstream(file) << "Inhalt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string archive = path("flag.zip");
    fs::remove(archive);
    {
      ZipArchive zip;
      ASSERT_TRUE(zip.Open(FolderItem(archive), true, c.encoding, false, true)) << zip.ErrorMessage();
      ASSERT_GT(zip.AddItemWithRawPath(FolderItem(file), c.name, ZipArchive::kMacModePlain), 0) << zip.ErrorMessage();
      ASSERT_TRUE(zip.Close()) << zip.ErrorMessage();
    }
    const ToolResult python = runTool(
        "python3 -c 'import sys, zipfile; i = zipfile.ZipFile(sys.argv[1]).infolist()[0]; "
        "print(i.filename, i.flag_bits & 0x800, sep=\"|\")' '" + archive + "'");
    ASSERT_EQ(python.status, 0) << python.output;
    EXPECT_EQ(python.output, c.name + "|" + (c.flagged ? "2048" : "0") + "\n");
  }
}

}  // namespace
}  // namespace velmar
