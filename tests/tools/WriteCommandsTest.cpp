// velmar-zip's writing commands as a program: add, remove, compact and
// comment, each archive read back by Info-ZIP unzip and Python's zipfile.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/MacMetadata.h"
#include "platform/MacMetadataStore.h"
#include "support/NoiseBytes.h"
#include "support/ZipFixture.h"
#include "support/ZipPeerMembers.h"
#include "tools/CliTestSupport.h"

namespace velmar::cli::test {
namespace {

using velmar::testing::expectUnzipTestPasses;
using velmar::testing::pythonMembers;

// Compressible, and longer than one copy chunk.
std::string numbers() {
  // Twenty thousand numbered lines make 108,894 bytes.
  std::string text;
  for (int i = 1; i <= 20000; ++i) text += std::to_string(i) + "\n";
  return text;
}


// Name -> bytes, as Python's zipfile reads the archive (after testzip()).
std::map<std::string, std::string> peerContents(const std::string& zip) {
  // A map makes the comparisons independent of the order of the members in the archive.
  std::map<std::string, std::string> contents;
  for (const auto& [name, member] : pythonMembers(zip)) contents[name] = member.bytes;
  return contents;
}

std::string peerComment(const std::string& zip) {
  // Writing the raw comment bytes to the binary stdout buffer returns newlines and non-ASCII bytes
  // unchanged. A failed read is recorded as a test failure, but its output is still returned.
  const ProcessResult read = runProcess(
      {"python3", "-c", "import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).comment)", zip});
  EXPECT_EQ(read.exitCode, 0) << read.err;
  return read.out;
}

class WriteCommandsTest : public SandboxTest {};

// The trailing slash on "src/" still stores the members under "src/". The expected map has no
// ".hidden", so dot-files inside a folder are left out. The link is stored as its target text, and
// folders as names ending in "/" with no contents.
TEST_F(WriteCommandsTest, AddWritesFilesLinksAndFolderTreesThatPeersRead) {
  writeFile("src/a.txt", "hello\n");
  writeFile("src/empty", "");
  writeFile("src/sub/numbers.txt", numbers());
  makeFolder("src/sub/deeper");
  ASSERT_EQ(::symlink("a.txt", path("src/link").c_str()), 0);
  writeFile("src/.hidden", "left out");
  writeFile("top.txt", "top\n");

  const ProcessResult added = runVelmarZip({"add", "new.zip", "src/", "top.txt"}, mRoot);
  EXPECT_EQ(added.exitCode, 0) << added.err;
  EXPECT_EQ(added.err, "");
  const std::string zip = path("new.zip");
  EXPECT_EQ(peerContents(zip), (std::map<std::string, std::string>{{"src/", ""},
                                                                   {"src/a.txt", "hello\n"},
                                                                   {"src/empty", ""},
                                                                   {"src/link", "a.txt"},
                                                                   {"src/sub/", ""},
                                                                   {"src/sub/deeper/", ""},
                                                                   {"src/sub/numbers.txt", numbers()},
                                                                   {"top.txt", "top\n"}}));
  // Method 8 is deflate, so compressible data larger than one chunk gets compressed.
  EXPECT_EQ(pythonMembers(zip).at("src/sub/numbers.txt").method, 8);
  expectUnzipTestPasses(zip);

  // unzip gives back the tree with its modes and the link as a link.
  std::filesystem::remove(path("src/.hidden"));
  const ProcessResult unzipped = runProcess({"unzip", "-qq", zip, "-d", path("out")});
  ASSERT_EQ(unzipped.exitCode, 0) << unzipped.err;
  // describeTree also compares permission bits and link targets, so modes and the link must come
  // back as they went in.
  EXPECT_EQ(describeTree(path("out/src")), describeTree(path("src")));
}

// Absolute paths are stored under their last name: five members counting dir/ and dir/inner.txt.
// Method 0 means stored.
TEST_F(WriteCommandsTest, AddStoreLeavesEveryMemberUncompressed) {
  writeFile("numbers.txt", numbers());
  writeFile("empty", "");
  ASSERT_EQ(::symlink("numbers.txt", path("link").c_str()), 0);
  makeFolder("dir");
  writeFile("dir/inner.txt", numbers());
  const std::string zip = path("stored.zip");

  const ProcessResult added =
      runVelmarZip({"add", "--store", zip, path("numbers.txt"), path("empty"), path("link"), path("dir")});
  EXPECT_EQ(added.exitCode, 0) << added.err;
  const auto members = pythonMembers(zip);
  ASSERT_EQ(members.size(), 5u);
  for (const auto& [name, member] : members) EXPECT_EQ(member.method, 0) << name;
  EXPECT_EQ(members.at("numbers.txt").bytes, numbers());
  EXPECT_EQ(members.at("dir/inner.txt").bytes, numbers());
  EXPECT_EQ(members.at("link").bytes, "numbers.txt");
  expectUnzipTestPasses(zip);
}

// The base archive comes from Python's zipfile and has an archive comment. Adding must keep both
// the old member and that comment.
TEST_F(WriteCommandsTest, AddToAPeersArchiveKeepsItsMembersAndComment) {
  const std::string zip = path("base.zip");
  const ProcessResult made = runProcess(
      {"python3", "-c",
       "import sys, zipfile\n"
       "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
       "    z.writestr('one.txt', 'one\\n' * 100)\n"
       "    z.comment = b'kept'\n",
       zip});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  writeFile("two.txt", "two\n");

  const ProcessResult added = runVelmarZip({"add", zip, path("two.txt")});
  EXPECT_EQ(added.exitCode, 0) << added.err;
  std::string one;
  for (int i = 0; i < 100; ++i) one += "one\n";
  EXPECT_EQ(peerContents(zip), (std::map<std::string, std::string>{{"one.txt", one}, {"two.txt", "two\n"}}));
  EXPECT_EQ(peerComment(zip), "kept");
  expectUnzipTestPasses(zip);
}

// A FIFO is neither a file, a folder nor a link, so it is refused. Errors are listed in the order
// of the items, and the other items are still added.
TEST_F(WriteCommandsTest, AddReportsEachItemThatFailsAndKeepsEverythingElse) {
  writeFile("one.txt", "one\n");
  writeFile("two.txt", "two\n");
  writeFile("src/b.txt", "b\n");
  ASSERT_EQ(::mkfifo(path("src/pipe").c_str(), 0644), 0);
  ASSERT_EQ(runVelmarZip({"add", "a.zip", "one.txt"}, mRoot).exitCode, 0);

  const ProcessResult added = runVelmarZip({"add", "a.zip", "missing", "src", "two.txt"}, mRoot);
  // Any failed item makes the exit code 1, and nothing goes to stdout.
  EXPECT_EQ(added.exitCode, 1);
  EXPECT_EQ(added.err,
            "missing: no such file or folder\n"
            "src/pipe: Only files, folders and symbolic links can be stored\n");
  EXPECT_EQ(added.out, "");
  const std::map<std::string, std::string> kept{
      {"one.txt", "one\n"}, {"src/", ""}, {"src/b.txt", "b\n"}, {"two.txt", "two\n"}};
  EXPECT_EQ(peerContents(path("a.zip")), kept);
  expectUnzipTestPasses(path("a.zip"));

  // When no item at all can be added, no archive file is created.
  const ProcessResult nothing = runVelmarZip({"add", "none.zip", "missing"}, mRoot);
  EXPECT_EQ(nothing.exitCode, 1);
  EXPECT_EQ(nothing.err, "missing: no such file or folder\n");
  EXPECT_FALSE(std::filesystem::exists(path("none.zip"))) << "no archive for nothing to add";
}

// A file with a resource fork of 300 bytes and data of 1000, and a plain
// file of 130 bytes, under each MacBinary mode.
TEST_F(WriteCommandsTest, MacModeDecidesWhichFilesAreStoredAsMacBinary) {
  // The forked file's data is noise, 1000 bytes long.
  const std::string data = velmar::testing::noiseBytes(1000);
  writeFile("forked.txt", data);
  MacMetadata metadata;
  metadata.type = "TEXT";
  metadata.creator = "ttxt";
  metadata.resourceFork = std::string(300, 'r');
  // The type, creator and a 300-byte resource fork are stored on the file through
  // MacMetadataStore. The test stops if that fails.
  ASSERT_TRUE(MacMetadataStore(path("forked.txt")).Store(metadata));
  writeFile("plain.txt", std::string(130, 'p'));
  // Mode 0 stores data as it is. Mode 1 stores forked files as MacBinary: a 128-byte header, the
  // 1000 data bytes padded to 1024, and the 300 fork bytes padded to 384, which are multiples of
  // 128. Mode 2 also wraps the plain file: 128 + 130 padded to 256.
  const struct {
    const char* mode;
    std::uint64_t forkedSize;
    std::uint64_t plainSize;
  } cases[] = {{"0", 1000, 130}, {"1", 128 + 1024 + 384, 130}, {"2", 128 + 1024 + 384, 128 + 256}};
  for (const auto& c : cases) {
    const std::string zip = path(std::string("mode") + c.mode + ".zip");
    const ProcessResult added = runVelmarZip({"add", "--mac-mode", c.mode, zip, "forked.txt", "plain.txt"}, mRoot);
    EXPECT_EQ(added.exitCode, 0) << c.mode << added.err;
    const auto members = pythonMembers(zip);
    ASSERT_EQ(members.size(), 2u) << c.mode;
    EXPECT_EQ(members.at("forked.txt").size, c.forkedSize) << c.mode;
    EXPECT_EQ(members.at("plain.txt").size, c.plainSize) << c.mode;
    expectUnzipTestPasses(zip);
  }

  // Extracting gives back the data and the fork that went in.
  const ProcessResult extracted = runVelmarZip({"extract", path("mode1.zip"), path("dest")});
  // Extracting the mode 1 archive decodes the MacBinary, giving back the data, the fork, the type
  // and the creator.
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
  EXPECT_EQ(readFile(path("dest/forked.txt")), data);
  MacMetadata restored;
  ASSERT_TRUE(MacMetadataStore(path("dest/forked.txt")).Load(restored));
  EXPECT_EQ(restored.resourceFork, metadata.resourceFork);
  EXPECT_EQ(restored.type, "TEXT");
  EXPECT_EQ(restored.creator, "ttxt");
}

// a.txt is added a second time after it changes, and the expectation below treats the archive as
// holding both versions. Removing "A.TXT" takes both, whatever the letter case.
TEST_F(WriteCommandsTest, RemoveLeavesTheBytesUntilCompactShrinksTheFile) {
  writeFile("a.txt", "first a\n");
  writeFile("big.bin", velmar::testing::noiseBytes(50000));
  writeFile("c.txt", numbers());
  const std::string zip = path("r.zip");
  ASSERT_EQ(runVelmarZip({"add", zip, "a.txt", "big.bin", "c.txt"}, mRoot).exitCode, 0);
  writeFile("a.txt", "second a\n");
  ASSERT_EQ(runVelmarZip({"add", zip, "a.txt"}, mRoot).exitCode, 0);

  // Both versions of a.txt go, whatever the letter case.
  const ProcessResult removed = runVelmarZip({"remove", zip, "A.TXT", "nope", "big.bin"});
  // The unknown name "nope" makes the exit code 1, yet the names that exist are still removed.
  EXPECT_EQ(removed.exitCode, 1);
  EXPECT_EQ(removed.err, "nope: no such member\n");
  EXPECT_EQ(peerContents(zip), (std::map<std::string, std::string>{{"c.txt", numbers()}}));
  const std::uintmax_t removedSize = std::filesystem::file_size(zip);
  // Removal leaves the member bytes in the file, so the 50000 noise bytes of big.bin still count
  // in its size.
  EXPECT_GT(removedSize, 50000u) << "the removed bytes stay until compact";

  const ProcessResult compacted = runVelmarZip({"compact", zip});
  EXPECT_EQ(compacted.exitCode, 0) << compacted.err;
  EXPECT_EQ(compacted.err, "");
  // Compacting must drop at least the 50000 noise bytes and leave c.txt readable.
  EXPECT_LT(std::filesystem::file_size(zip), removedSize - 50000);
  EXPECT_EQ(peerContents(zip), (std::map<std::string, std::string>{{"c.txt", numbers()}}));
  expectUnzipTestPasses(zip);
}

// The comment is stored byte for byte, with its newline and UTF-8. Printing it adds one trailing
// newline.
TEST_F(WriteCommandsTest, CommentIsStoredAsGivenAndPrintedAsStored) {
  writeFile("a.txt", "a\n");
  const std::string zip = path("c.zip");
  ASSERT_EQ(runVelmarZip({"add", zip, path("a.txt")}).exitCode, 0);
  const std::string text = "first line\nzweite Zeile \xC3\xBC";

  const ProcessResult set = runVelmarZip({"comment", zip, text});
  EXPECT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(set.out + set.err, "");
  EXPECT_EQ(peerComment(zip), text);
  EXPECT_EQ(runVelmarZip({"comment", zip}).out, text + "\n");
  EXPECT_EQ(peerContents(zip), (std::map<std::string, std::string>{{"a.txt", "a\n"}}));

  // An empty text clears the comment, and printing it then gives only "\n".
  ASSERT_EQ(runVelmarZip({"comment", zip, ""}).exitCode, 0);
  EXPECT_EQ(peerComment(zip), "");
  EXPECT_EQ(runVelmarZip({"comment", zip}).out, "\n");
  expectUnzipTestPasses(zip);
}

TEST_F(WriteCommandsTest, RefusalsChangeNothing) {
  writeFile("file.txt", "file\n");
  const std::string src = makeFolder("src");
  const std::string zip = path("good.zip");
  ASSERT_EQ(runVelmarZip({"add", zip, path("file.txt")}).exitCode, 0);
  const std::string text = writeFile("notes.txt", "just text, no archive\n");
  // The end record announces one member of the two: the directory is damaged.
  const std::string damaged = writeFile(
      "damaged.zip", velmar::testing::ZipFixture()
                         .add("a.txt", "a", 0)
                         .add("b.txt", "b", 0)
                         .tweakEnd([](std::string& end) { end.replace(8, 4, std::string("\x01\x00\x01\x00", 4)); })
                         .bytes());
  // The entry counts were set to one of the two members, but list still reads the archive. Writing
  // commands refuse it as read-only.
  ASSERT_EQ(runVelmarZip({"list", damaged}).exitCode, 0) << "readable all the same";
  const std::string missing = path("missing.zip");
  const std::string file = path("file.txt");
  const std::string readOnly = "velmar-zip: Archive was opened read-only: its directory is damaged\n";
  const std::string notFound = "velmar-zip: Opening the archive file failed\n";
  // Exit code 2 marks usage errors, which are followed by the usage text; exit code 1 marks
  // failures on the archive itself. errStart is matched as a prefix of stderr.
  const struct {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string errStart;
  } cases[] = {
      {"add without PATH", {"add", zip}, 2, "velmar-zip: missing PATH for add\nusage:"},
      {"remove without NAME", {"remove", zip}, 2, "velmar-zip: missing NAME for remove\nusage:"},
      {"compact with more", {"compact", zip, "x"}, 2, "velmar-zip: unexpected argument 'x'\nusage:"},
      {"comment with two texts", {"comment", zip, "a", "b"}, 2, "velmar-zip: unexpected argument 'b'\nusage:"},
      {"store option of add", {"remove", "--store", zip, "x"}, 2, "velmar-zip: unknown option '--store' for remove\n"},
      {"unknown mac mode", {"add", "--mac-mode", "3", zip, file}, 2,
       "velmar-zip: option --mac-mode does not accept '3'\n"},
      {"archive inside a PATH", {"add", src + "/inner.zip", src}, 2,
       "velmar-zip: " + src + " holds the archive, which cannot be added to itself\n"},
      {"comment with an end record signature", {"comment", zip, std::string("a PK\x05\x06 b", 8)}, 2,
       "velmar-zip: the comment must not hold the bytes \"PK\\5\\6\", which readers take for the end of the archive\n"},
      {"comment too long", {"comment", zip, std::string(65536, 'c')}, 2,
       "velmar-zip: the comment has 65536 bytes, more than the 65535 an archive holds\n"},
      {"add to a text file", {"add", text, file}, 1,
       "velmar-zip: File does not appear to be a Zip file ('PK' header missing)\n"},
      {"add to a damaged archive", {"add", damaged, file}, 1, readOnly},
      {"remove from a damaged archive", {"remove", damaged, "a.txt"}, 1, readOnly},
      {"compact a damaged archive", {"compact", damaged}, 1, readOnly},
      {"comment on a damaged archive", {"comment", damaged, "x"}, 1, readOnly},
      {"remove from a missing archive", {"remove", missing, "a.txt"}, 1, notFound},
      {"compact a missing archive", {"compact", missing}, 1, notFound},
      {"comment on a missing archive", {"comment", missing, "x"}, 1, notFound},
  };
  // The three files are read once before all cases. After every case each must match, and
  // missing.zip and inner.zip must not exist.
  const std::vector<std::string> untouched{zip, text, damaged};
  std::vector<std::string> before;
  for (const std::string& f : untouched) before.push_back(readFile(f));
  for (const auto& c : cases) {
    const ProcessResult result = runVelmarZip(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.err;
    // substr on a shorter stderr returns the whole string, so a short message fails the comparison
    // instead of throwing.
    EXPECT_EQ(result.err.substr(0, c.errStart.size()), c.errStart) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    for (std::size_t i = 0; i < untouched.size(); ++i) EXPECT_EQ(readFile(untouched[i]), before[i]) << c.name;
    EXPECT_FALSE(std::filesystem::exists(missing)) << c.name;
    EXPECT_FALSE(std::filesystem::exists(src + "/inner.zip")) << c.name;
  }
}

}  // namespace
}  // namespace velmar::cli::test
