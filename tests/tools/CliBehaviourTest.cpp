// velmar-zip as a program: exit codes and messages, the text and JSON
// formats, names in other encodings, damaged members, modes, repeated
// names and unsafe paths.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "platform/MacMetadata.h"
#include "platform/MacMetadataStore.h"
#include "support/MacFixtures.h"
#include "support/ZipBombFixtures.h"
#include "support/ZipFixture.h"
#include "tools/CliTestSupport.h"
#include "zip/ZipArchive.h"

namespace velmar::cli::test {
namespace {

using velmar::testing::AppleDoubleFields;
using velmar::testing::FixtureMember;
using velmar::testing::member;
using velmar::testing::ZipFixture;

// Unix mode of a regular file with permissions 0644, kept in the high 16 bits of the external
// attributes; as a number 0100644 is 33188, which is the unixMode the JSON listing reports.
constexpr std::uint32_t kFileMode = 0100644u << 16;

// Packs a time in MS-DOS form: hours in bits 11 to 15, minutes in bits 5 to 10, and seconds halved
// in the low five bits, so odd seconds drop to the even second below. For example, dosTime(5, 6,
// 8) is 10240 + 192 + 4 = 10436.
std::uint16_t dosTime(int hour, int minute, int second) {
  return static_cast<std::uint16_t>(hour << 11 | minute << 5 | second / 2);
}

// Packs a date in MS-DOS form: years since 1980 in bits 9 to 15, then the month, then the day. For
// example, dosDate(2021, 3, 4) is 41 << 9 | 3 << 5 | 4 = 21092, which the listing shows as
// 2021-03-04.
std::uint16_t dosDate(int year, int month, int day) {
  return static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
}

class CliBehaviourTest : public SandboxTest {
 protected:
  // Writes the fixture's bytes under the sandbox and returns the absolute path, ready to pass to
  // runVelmarZip.
  std::string writeArchive(const std::string& name, const ZipFixture& fixture) {
    return writeFile(name, fixture.bytes());
  }
};

// One command line with the exit code it must give and the start of what it must print on stderr.
struct ExitCase {
  const char* name;
  std::vector<std::string> args;  // "{zip}", "{text}", "{missing}" stand for sandbox files
  int exitCode;
  std::string errStart;  // what stderr begins with
};

// The cases split into exit code 0 for success, 2 for a command line that cannot be parsed, and 1
// when a well-formed command fails on its archive or destination.
TEST_F(CliBehaviourTest, ExitCodesAndMessages) {
  const std::string zip = writeArchive("good.zip", ZipFixture().add("hello.txt", "hello\n", 0));
  const std::string text = writeFile("notes.txt", "just text, no archive\n");
  const std::string missing = path("missing.zip");
  const std::vector<ExitCase> cases{
      {"help", {"--help"}, 0, ""},
      {"help after a command", {"list", "-h"}, 0, ""},
      {"list", {"list", "{zip}"}, 0, ""},
      {"tree", {"tree", "--scan", "{zip}"}, 0, ""},
      {"no command", {}, 2, "velmar-zip: missing command\nusage: velmar-zip"},
      {"unknown command", {"frobnicate", "{zip}"}, 2, "velmar-zip: unknown command 'frobnicate'\nusage:"},
      {"unknown option", {"list", "--bogus", "{zip}"}, 2, "velmar-zip: unknown option '--bogus' for list\n"},
      {"option of another command", {"test", "--json", "{zip}"}, 2, "velmar-zip: unknown option '--json' for test\n"},
      {"flag given a value", {"list", "--json=yes", "{zip}"}, 2, "velmar-zip: option --json takes no value\n"},
      {"unknown encoding", {"list", "--encoding", "latin9", "{zip}"}, 2,
       "velmar-zip: option --encoding does not accept 'latin9'\n"},
      {"encoding without value", {"list", "{zip}", "--encoding"}, 2, "velmar-zip: option --encoding needs a value"},
      {"no archive", {"list"}, 2, "velmar-zip: missing ARCHIVE for list\n"},
      {"no destination", {"extract", "{zip}"}, 2, "velmar-zip: missing DEST for extract\n"},
      {"extra argument", {"test", "{zip}", "more"}, 2, "velmar-zip: unexpected argument 'more'\n"},
      {"mac option of extract", {"tree", "--no-mac", "{zip}"}, 2, "velmar-zip: unknown option '--no-mac' for tree\n"},
      {"missing archive", {"list", "{missing}"}, 1, "velmar-zip: Opening the archive file failed\n"},
      {"tree of a missing archive", {"tree", "{missing}"}, 1, "velmar-zip: Opening the archive file failed\n"},
      {"not an archive", {"test", "{text}"}, 1,
       "velmar-zip: File does not appear to be a Zip file ('PK' header missing)\n"},
      {"destination is a file", {"extract", "{zip}", "{text}"}, 1, "velmar-zip: " + text + " is not a folder\n"},
  };
  for (const ExitCase& c : cases) {
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
      // Only an argument that equals a placeholder as a whole is replaced; any other argument is
      // passed through unchanged.
      args.push_back(arg == "{zip}" ? zip : arg == "{text}" ? text : arg == "{missing}" ? missing : arg);
    }
    const ProcessResult result = runVelmarZip(args);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.err;
    // Compares only a prefix, so the empty errStart of the success cases accepts any stderr.
    EXPECT_EQ(result.err.substr(0, c.errStart.size()), c.errStart) << c.name;
    if (c.exitCode == 2) {
      // Every usage error must also print the usage text, recognised here by its summary of exit
      // codes.
      EXPECT_NE(result.err.find("Exit codes: 0 success"), std::string::npos) << c.name;
    }
    if (c.exitCode != 0) {
      // A failing command must not write a partial listing to stdout.
      EXPECT_EQ(result.out, "") << c.name;
    }
  }
  EXPECT_NE(runVelmarZip({"--help"}).out.find(
                "extract [--scan] [--no-mac] [--keep-partial] [--mark-executables] [--encoding NAME] ARCHIVE DEST"),
            std::string::npos);
  // Checked before and after, so the result shows that extract itself did not create DEST when the
  // archive cannot open.
  EXPECT_FALSE(std::filesystem::exists(path("never")));
  EXPECT_EQ(runVelmarZip({"extract", missing, path("never")}).exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(path("never"))) << "no destination for an archive that cannot open";
}

TEST_F(CliBehaviourTest, ListPrintsOneAlignedLinePerEntryInDirectoryOrder) {
  // The third argument 0 makes the member stored, as the method column 0 in the output shows;
  // members made without it come out with method 8.
  FixtureMember hello = member("hello.txt", "hello\n", 0);
  hello.dosTime = dosTime(5, 6, 8);
  hello.dosDate = dosDate(2021, 3, 4);
  FixtureMember folder = member("docs/", "", 0);
  folder.dosDate = 0;  // no time at all
  FixtureMember notes = member("docs/notes.txt", "");
  for (int i = 0; i < 3; ++i) notes.data += "notes, notes and more notes\n";
  // notes.txt holds three 28-byte lines, 84 bytes in all; the listing shows them compressed to 26.
  const std::string zip = writeArchive("list.zip", ZipFixture().add(hello).add(folder).add(notes));

  const ProcessResult listed = runVelmarZip({"list", zip});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  // Columns are size, compressed size, method, CRC-32, date and time, then the name. A member with
  // no date prints "-" padded to the width of a timestamp, so the names stay aligned.
  EXPECT_EQ(listed.out,
            "         6          6   0 363a3020 2021-03-04 05:06:08 hello.txt\n"
            "         0          0   0 00000000 -                   docs/\n"
            "        84         26   8 c9038f27 1980-01-01 00:00:00 docs/notes.txt\n");
}

TEST_F(CliBehaviourTest, ListJsonStaysValidForUndecodableNamesAndControlCharacters) {
  FixtureMember odd = member("bad\xFF\x01name.txt", "x", 0);
  odd.comment = "line\nbreak";
  odd.externalAttributes = kFileMode;
  const std::string zip =
      writeArchive("odd.zip", ZipFixture().add(odd).setComment("tab\there \"quoted\" \\ \x1B end"));

  const ProcessResult listed = runVelmarZip({"list", "--json", zip});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  // Tab, quote, backslash, newline and ESC must each come out as a JSON escape. The archive
  // comment and the entry comment go through the same rules.
  EXPECT_EQ(listed.out,
            "{\"comment\":\"tab\\there \\\"quoted\\\" \\\\ \\u001b end\",\"corrupted\":false,\"entries\":["
            "{\"name\":\"bad\\ufffd\\u0001name.txt\",\"rawName\":\"626164ff016e616d652e747874\",\"size\":1,"
            "\"compressedSize\":1,\"method\":0,\"crc32\":\"8cdc1683\",\"time\":\"1980-01-01 00:00:00\","
            "\"isFolder\":false,\"unixMode\":33188,\"osMadeBy\":3,\"comment\":\"line\\nbreak\"}]}\n");
  writeFile("odd.json", listed.out);
  // A real JSON parser has to accept the output. ascii() prints the parsed name with escapes, so
  // the comparison does not depend on the terminal's encoding.
  const ProcessResult parsed = runProcess(
      {"python3", "-c", "import json,sys; e=json.load(open(sys.argv[1]))['entries'][0]; print(ascii(e['name']))",
       path("odd.json")});
  EXPECT_EQ(parsed.out, "'bad\\ufffd\\x01name.txt'\n") << parsed.err;

  const ProcessResult text = runVelmarZip({"list", zip});
  // The text listing writes the undecodable byte through as it is but replaces the control
  // character with '?'.
  EXPECT_NE(text.out.find(" bad\xFF?name.txt\n"), std::string::npos) << "control characters shown as '?'";
}

TEST_F(CliBehaviourTest, TreeShowsImplicitFoldersPreviousVersionsAndTotals) {
  FixtureMember intro = member("docs/guide/intro.txt", "intro\n", 0);
  intro.dosTime = dosTime(5, 6, 8);
  intro.dosDate = dosDate(2021, 3, 4);
  FixtureMember notes = member("docs/notes.txt", "");
  for (int i = 0; i < 3; ++i) notes.data += "notes, notes and more notes\n";
  FixtureMember empty = member("empty/", "", 0);
  empty.dosDate = 0;  // no time at all
  // docs/ and docs/guide/ have no members of their own. They appear only as parents of intro.txt,
  // which is what the tree must infer.
  const std::string zip = writeArchive(
      "tree.zip", ZipFixture()
                      .add(intro)
                      .add(member("a.txt", "first", 0))
                      .add(empty)
                      .add(notes)
                      .add(member("a.txt", "second", 0))
                      .add(member("A.TXT", "third!!", 0))  // the same node: letter case does not count
                      .add(empty));

  const ProcessResult tree = runVelmarZip({"tree", zip});
  EXPECT_EQ(tree.exitCode, 0) << tree.err;
  // Implicit folders and the dateless empty/ show "-" for size and "?" for time. The a.txt node
  // shows the newest size, 7 for "third!!", under its first spelling. The totals are 6 nodes and 6
  // + 84 + 7 = 97 bytes; compressed they are 6 + 26 + 7 = 39, the two stored members plus
  // notes.txt's 26.
  EXPECT_EQ(tree.out,
            "docs/  -  ?\n"
            "  guide/  -  ?\n"
            "    intro.txt  6  2021-03-04 05:06:08\n"
            "  notes.txt  84  1980-01-01 00:00:00\n"
            "a.txt  7  1980-01-01 00:00:00  (2 previous versions)\n"
            "empty/  -  ?  (1 previous version)\n"
            "6 items, 97 bytes\n"
            "compressed: 39 bytes\n");
}

TEST_F(CliBehaviourTest, ScanFindsTheMembersOfAnArchiveWhoseDirectoryIsCutOff) {
  FixtureMember streamed = member("streamed.txt", "");
  for (int i = 0; i < 50; ++i) streamed.data += "written to a pipe " + std::to_string(i) + "\n";
  // With a data descriptor, the CRC and sizes follow the data, so a scan must find the end of the
  // data before it knows the sizes.
  streamed.dataDescriptor = true;
  ZipFixture fixture;
  fixture.add("one.txt", "first\n").add(streamed).add("dir/last.txt", "last\n", 0);
  const std::string intact = writeArchive("intact.zip", fixture);
  // Keeping only the bytes before the central directory leaves every local header and its data.
  // What follows the directory's offset, the directory and its end record, is dropped.
  const std::string cut = writeFile("cut.zip", fixture.bytes().substr(0, fixture.centralDirectoryOffset()));

  const ProcessResult plain = runVelmarZip({"list", cut});
  EXPECT_EQ(plain.exitCode, 1);
  // Without --scan the command depends on the central directory and fails with exit code 1.
  EXPECT_EQ(plain.err, "velmar-zip: Central Directory not found; probably a damaged Zip file\n");

  const ProcessResult scanned = runVelmarZip({"list", "--scan", cut});
  EXPECT_EQ(scanned.exitCode, 0) << scanned.err;
  // Scanning the local headers must rebuild the same listing the intact archive gives, line for
  // line.
  EXPECT_EQ(scanned.out, runVelmarZip({"list", intact}).out);
  // In JSON, a listing rebuilt by scanning is marked as corrupted even though every member was
  // found.
  EXPECT_NE(runVelmarZip({"list", "--json", "--scan", cut}).out.find("\"corrupted\":true"), std::string::npos);

  const ProcessResult tested = runVelmarZip({"test", "--scan", cut});
  EXPECT_EQ(tested.exitCode, 0) << tested.out;
  EXPECT_EQ(tested.out, "");
  const ProcessResult extracted = runVelmarZip({"extract", "--scan", cut, path("dest")});
  EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
  EXPECT_EQ(readFile(path("dest/streamed.txt")), streamed.data);
  EXPECT_EQ(readFile(path("dest/dir/last.txt")), "last\n");
}

// The layout of macOS's Archive Utility: the Mac data of a.txt travels in an
// AppleDouble companion under __MACOSX/.
TEST_F(CliBehaviourTest, ExtractPutsArchiveUtilityMacDataIntoSidecars) {
  AppleDoubleFields fields;
  fields.type = "ttro";
  fields.creator = "R*ch";
  fields.finderFlags = 0x2400;  // has bundle, custom icon
  // The length 16 is given explicitly so the embedded NUL and the bytes after it stay part of the
  // fork.
  fields.resourceFork = std::string("resource fork\0\1\2", 16);
  FixtureMember text = member("a.txt", "hello\n");
  text.externalAttributes = kFileMode;
  const std::string zip = writeArchive("mac.zip", ZipFixture()
                                                      .add(text)
                                                      .add(member("__MACOSX/", "", 0))
                                                      .add("__MACOSX/._a.txt", velmar::testing::appleDouble(fields)));

  const ProcessResult listed = runVelmarZip({"list", zip});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  // Exactly one line of output, ending in a.txt: neither __MACOSX/ nor its ._a.txt companion may
  // be listed as entries.
  EXPECT_TRUE(listed.out.ends_with(" a.txt\n") && listed.out.find('\n') == listed.out.size() - 1)
      << "the companions are not listed:\n" << listed.out;

  const ProcessResult extracted = runVelmarZip({"extract", zip, path("mac")});
  EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
  EXPECT_EQ(extracted.err, "");
  EXPECT_EQ(readFile(path("mac/a.txt")), "hello\n");
  // The companion's contents move into a sidecar beside the file, so no __MACOSX folder is written
  // to disk.
  EXPECT_FALSE(std::filesystem::exists(path("mac/__MACOSX")));
  MacMetadata metadata;
  MacMetadataStore store(path("mac/a.txt"));
  ASSERT_EQ(store.SidecarPath(), path("mac/._a.txt"));
  ASSERT_TRUE(std::filesystem::exists(store.SidecarPath()));
  // Reading the sidecar back must give every field that was written into the AppleDouble
  // companion.
  ASSERT_TRUE(store.Load(metadata)) << store.LastErrorCode();
  EXPECT_EQ(metadata.type, "ttro");
  EXPECT_EQ(metadata.creator, "R*ch");
  EXPECT_EQ(metadata.finderFlags, 0x2400);
  EXPECT_EQ(metadata.resourceFork, fields.resourceFork);

  const ProcessResult plain = runVelmarZip({"extract", "--no-mac", zip, path("plain")});
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  // With --no-mac the only thing written is a.txt, with no sidecar. The line is describeTree's
  // format: kind, path, mode, size and CRC-32.
  EXPECT_EQ(describeTree(path("plain")),
            "F a.txt 0644 6 " + std::to_string(velmar::testing::crc32Of("hello\n")) + "\n");
}

TEST_F(CliBehaviourTest, EncodingOptionDecodesNamesFromEachCodePage) {
  const struct {
    const char* encoding;
    std::string uUmlaut;  // how the code page stores "ü"
  } cases[] = {{"utf-8", "\xC3\xBC"}, {"cp437", "\x81"}, {"cp1252", "\xFC"}, {"macroman", "\x9F"}};
  for (const auto& c : cases) {
    // Each archive stores the same name, with the ü in the bytes of one code page.
    const std::string zip = writeArchive(std::string(c.encoding) + ".zip",
                                         ZipFixture().add(member(c.uUmlaut + "ber.txt", "u")));
    const ProcessResult listed = runVelmarZip({"list", "--encoding", c.encoding, zip});
    EXPECT_EQ(listed.exitCode, 0) << c.encoding << listed.err;
    // The name starts after the space that precedes the UTF-8 ü. Whatever the stored bytes, the
    // printed name must be UTF-8.
    EXPECT_EQ(listed.out.substr(listed.out.find(" \xC3\xBC") + 1), "\xC3\xBC" "ber.txt\n") << c.encoding;
    const ProcessResult extracted = runVelmarZip({"extract", "--encoding", c.encoding, zip, path(c.encoding)});
    EXPECT_EQ(extracted.exitCode, 0) << c.encoding << extracted.err;
    // The extracted file's name on disk is UTF-8 as well, not the archive's raw bytes.
    EXPECT_EQ(readFile(path(std::string(c.encoding) + "/\xC3\xBC" "ber.txt")), "u") << c.encoding;
  }
}

// As unzip does, extract goes on past every member that fails and names
// each; --keep-partial decides whether a failed member's bytes stay.
TEST_F(CliBehaviourTest, DamagedMembersFailTestAndExtractGoesOnPastThem) {
  std::string data;
  // 200 varied lines, so bad.txt is compressed and a flipped byte damages its compressed stream.
  for (int i = 0; i < 200; ++i) data += "bad data " + std::to_string(i) + "\n";
  const std::string stored = "stored data, checked by its CRC-32\n";
  ZipFixture fixture;
  fixture.add("good.txt", "good\n")
      .add("bad.txt", data)
      .add("stored.txt", stored, 0)
      .add("blocked/inner.txt", "inner\n")
      .add("last.txt", "last\n", 0);
  std::string bytes = fixture.bytes();
  const auto flipDataByte = [&](std::size_t member, const std::string& name, std::size_t at) {
    // Skips the 30-byte fixed part of the local header and the name to reach byte `at` of the
    // member's data. XOR with a nonzero value always changes the byte.
    const std::size_t offset = fixture.localHeaderOffsets()[member] + 30 + name.size() + at;
    bytes = velmar::testing::corrupt(bytes, offset, static_cast<std::uint8_t>(bytes[offset] ^ 0x5A));
  };
  flipDataByte(1, "bad.txt", 10);
  // A stored member has no compressed stream to break, so only the CRC-32 check can notice this
  // change.
  flipDataByte(2, "stored.txt", 0);
  std::string damagedStored = stored;
  damagedStored[0] ^= 0x5A;
  const std::string zip = writeFile("damaged.zip", bytes);
  // Running unzip shows the damage is real in the archive, not something only this program
  // reports.
  ASSERT_NE(runProcess({"unzip", "-tqq", zip}).exitCode, 0) << "the peer sees the damage too";

  const ProcessResult tested = runVelmarZip({"test", zip});
  EXPECT_EQ(tested.exitCode, 1);
  // bad.txt's message depends on how the damaged stream fails, so only its name prefix is checked.
  EXPECT_EQ(tested.out.rfind("bad.txt: ", 0), 0u) << tested.out;
  EXPECT_TRUE(tested.out.ends_with("\nstored.txt: Damaged\n")) << tested.out;
  EXPECT_EQ(std::count(tested.out.begin(), tested.out.end(), '\n'), 2) << "two failures: " << tested.out;
  EXPECT_EQ(tested.err, "");

  const struct {
    const char* name;
    std::vector<std::string> options;
    bool keepsPartial;
  } cases[] = {{"default", {}, false}, {"keep-partial", {"--keep-partial"}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dest = makeFolder(c.name);
    writeFile(std::string(c.name) + "/blocked", "a file where the archive has a folder");
    std::vector<std::string> args{"extract"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {zip, dest});
    const ProcessResult extracted = runVelmarZip(args);
    EXPECT_EQ(extracted.exitCode, 1);
    // extract prints on stderr the same per-member lines that test prints on stdout. The folder
    // failure comes after them, even though blocked/inner.txt comes before last.txt in the
    // archive.
    EXPECT_EQ(extracted.err,
              tested.out + "blocked: destination exists but is not a folder as required: " + dest + "/blocked\n")
        << "the same messages as test, then the folder";
    EXPECT_EQ(extracted.out, "");
    EXPECT_EQ(readFile(dest + "/good.txt"), "good\n");
    EXPECT_EQ(readFile(dest + "/last.txt"), "last\n") << "members after a failure are extracted";
    // Without --keep-partial, a member that failed leaves no file behind.
    EXPECT_EQ(std::filesystem::exists(dest + "/bad.txt"), c.keepsPartial);
    EXPECT_EQ(std::filesystem::exists(dest + "/stored.txt"), c.keepsPartial);
    if (c.keepsPartial) {
      // The kept stored file holds the changed bytes as they were read, the first byte still
      // flipped.
      EXPECT_EQ(readFile(dest + "/stored.txt"), damagedStored);
    }
  }
}

// Modes come from the archive; members from systems without Unix modes get
// execute bits only when asked (unzip's default), and DEST keeps its own.
TEST_F(CliBehaviourTest, ExecuteBitsWhereTheArchiveGivesThemOrWhenAsked) {
  const auto made = [](const std::string& name, std::uint16_t versionMadeBy, std::uint32_t attributes,
                       std::uint16_t internalAttributes = 0) {
    // Names ending in "/" become folders with no data; every other member is a small shell script,
    // so its content does not decide whether it may run.
    FixtureMember m = member(name, name.ends_with("/") ? "" : "#!/bin/sh\n", 0);
    m.versionMadeBy = versionMadeBy;
    m.externalAttributes = attributes;
    m.internalAttributes = internalAttributes;
    return m;
  };
  // The high byte of versionMadeBy names the host system: 0x00 is MS-DOS, 0x0B NTFS and 0x03 Unix.
  // Only Unix members carry a mode in the high half of the attributes.
  constexpr std::uint32_t kArchiveBit = 0x20;  // MS-DOS attributes, no Unix mode
  const std::string zip = writeArchive("modes.zip", ZipFixture()
                                                        .add(made("dos.exe", 0x0014, kArchiveBit))
                                                        .add(made("ntfs.exe", 0x0B14, kArchiveBit))
                                                        .add(made("dos.txt", 0x0014, kArchiveBit, 1))
                                                        .add(made("run.sh", 0x0314, 0100755u << 16))
                                                        .add(made("private.txt", 0x0314, 0100640u << 16))
                                                        .add(made("./", 0x0314, 040777u << 16)));
  // umask can only be read by setting it, so it is set to 0 and the old value is restored at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The mode a new file gets when the archive gives none. For example, a umask of 022 gives 0644,
  // and 0755 once --mark-executables adds 0111.
  const unsigned plain = 0666 & ~mask;
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::map<std::string, unsigned> modes;
  } cases[] = {
      {"default", {}, {{"dos.exe", plain}, {"ntfs.exe", plain}, {"dos.txt", plain}, {"run.sh", 0755},
                       {"private.txt", 0640}}},
      {"mark-executables", {"--mark-executables"},
       {{"dos.exe", plain | 0111}, {"ntfs.exe", plain | 0111}, {"dos.txt", plain}, {"run.sh", 0755},
        {"private.txt", 0640}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dest = makeFolder(c.name);
    // DEST starts at 0700, so the check after extraction shows that the "./" member's 0777 was not
    // applied.
    std::filesystem::permissions(dest, std::filesystem::perms::owner_all);
    std::vector<std::string> args{"extract"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {zip, dest});
    const ProcessResult extracted = runVelmarZip(args);
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    for (const auto& [name, mode] : c.modes) {
      EXPECT_EQ(static_cast<unsigned>(std::filesystem::status(dest + "/" + name).permissions()), mode) << name;
    }
    EXPECT_EQ(static_cast<unsigned>(std::filesystem::status(dest).permissions()), 0700u) << "DEST itself";
  }
}

// The tree keeps the newest member of a name, letter case aside; extract
// says which names lost earlier versions, without failing.
TEST_F(CliBehaviourTest, ExtractNamesThePathsWhoseEarlierVersionsItSkipped) {
  const std::string zip = writeArchive("versions.zip", ZipFixture()
                                                           .add("docs/a.txt", "one", 0)
                                                           .add("docs/A.TXT", "two", 0)
                                                           .add("b.txt", "first", 0)
                                                           .add("docs/a.txt", "three", 0)
                                                           .add("b.txt", "second", 0)
                                                           .add("c.txt", "only", 0));
  const std::string dest = path("dest");
  const ProcessResult extracted = runVelmarZip({"extract", zip, dest});
  EXPECT_EQ(extracted.exitCode, 0);
  // Only names that lost versions are reported, each under its first spelling with the count of
  // versions skipped. The exit code stays 0.
  EXPECT_EQ(extracted.err,
            "docs/a.txt: 2 earlier versions not extracted\n"
            "b.txt: 1 earlier version not extracted\n");
  EXPECT_EQ(readFile(dest + "/docs/a.txt"), "three");
  EXPECT_EQ(readFile(dest + "/b.txt"), "second");
  EXPECT_EQ(readFile(dest + "/c.txt"), "only");
}

TEST_F(CliBehaviourTest, ZipBombsAreRefusedBeforeAnyMemberIsRead) {
  const struct {
    const char* shape;
    std::string bytes;
  } bombs[] = {
      {"members quoting the next one's header", velmar::testing::quotingMembers()},
      {"records sharing a member", velmar::testing::recordsSharingOneMember(false)},
      {"stored member over the directory", velmar::testing::storedOverTheDirectory()},
  };
  for (const auto& bomb : bombs) {
    // Each bomb overwrites the same bomb.zip.
    const std::string zip = writeFile("bomb.zip", bomb.bytes);
    // Running unzip confirms that each shape is refused by another tool too.
    EXPECT_NE(runProcess({"unzip", "-tqq", zip}).exitCode, 0) << bomb.shape << ": the peer refuses it too";
    const std::vector<std::vector<std::string>> commands{{"test", zip}, {"extract", zip, path("dest")}};
    for (const std::vector<std::string>& args : commands) {
      const ProcessResult result = runVelmarZip(args);
      EXPECT_EQ(result.exitCode, 1) << bomb.shape << ", " << args[0];
      // The refusal is the whole of stderr, so no member was read or reported before the overlap
      // was found.
      EXPECT_EQ(result.err, "velmar-zip: Overlapped components (possible zip bomb)\n") << bomb.shape;
      EXPECT_EQ(result.out, "") << bomb.shape;
    }
    // Checked after every bomb, so DEST cannot have been created by any of the extract runs.
    EXPECT_FALSE(std::filesystem::exists(path("dest"))) << bomb.shape;
  }
}

// The installer's own duplicates name one member's data twice; the copy's
// record comes after another member's.
TEST_F(CliBehaviourTest, DuplicatesSharingOneMemberListTestAndExtract) {
  const std::string zip =
      writeArchive("dup.zip", ZipFixture().add("orig.txt", "one copy of the data\n").add("other.txt", "other\n"));
  {
    ZipArchive archive;
    ASSERT_TRUE(archive.Open(FolderItem(zip), true)) << archive.ErrorMessage();
    // Adds a central directory record for dir/copy.txt that points at an existing member's data
    // instead of storing the data again.
    ASSERT_EQ(archive.AddFakeDuplicate(archive.Entry(1), "dir/copy.txt", 1600000000, nullptr), 3)
        << archive.ErrorMessage();
    ASSERT_TRUE(archive.Close()) << archive.ErrorMessage();
  }
  const ProcessResult listed = runVelmarZip({"list", zip});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find(" orig.txt\n"), std::string::npos) << listed.out;
  // The copy's record is listed last, after other.txt, though its data lies at the start of the
  // file.
  EXPECT_TRUE(listed.out.ends_with(" dir/copy.txt\n")) << listed.out;
  const ProcessResult tested = runVelmarZip({"test", zip});
  // Two records sharing one member must not be taken for the overlap of a zip bomb.
  EXPECT_EQ(tested.exitCode, 0) << tested.out;
  EXPECT_EQ(tested.out, "");
  const ProcessResult extracted = runVelmarZip({"extract", zip, path("dest")});
  EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
  EXPECT_EQ(readFile(path("dest/orig.txt")), "one copy of the data\n");
  // Both names are written out with the same bytes.
  EXPECT_EQ(readFile(path("dest/dir/copy.txt")), "one copy of the data\n");
  EXPECT_EQ(readFile(path("dest/other.txt")), "other\n");
}

// Found by --scan, a stored member whose descriptor never came runs to the
// end of the file, over the member after it and the directory.
TEST_F(CliBehaviourTest, StoredMemberWithoutItsDescriptorFailsAndStaysOnlyWhenKept) {
  FixtureMember lost = member("lost.txt", "its descriptor never came\n", 0);
  // The flag says the sizes follow the data in a descriptor, and the tweak zeroes the local
  // header's CRC and sizes. A scan therefore has no size to stop at.
  lost.flags = ZipFormat::kDataDescriptorFlag;
  lost.tweak = [](ZipConfig::ShortFileHeader& local, ZipConfig::LongFileHeader&) {
    local.crc32 = local.compressedSize = local.uncompressedSize = 0;
  };
  ZipFixture fixture;
  fixture.add("first.txt", "first\n", 0).add(lost).add("after.txt", "after\n", 0);
  const std::string zip = writeArchive("lost.zip", fixture);
  // Everything after lost.txt's name: its own data, after.txt's header and data, and the central
  // directory. This is where a stored member with no descriptor runs to.
  const std::string toTheEnd = fixture.bytes().substr(fixture.localHeaderOffsets()[1] + 30 + lost.name.size());
  const std::string failure = "lost.txt: Incomplete (no data descriptor ends the stored data)\n";

  // Only --scan reads the local headers, so the lost descriptor matters only in this mode.
  const ProcessResult tested = runVelmarZip({"test", "--scan", zip});
  EXPECT_EQ(tested.exitCode, 1);
  EXPECT_EQ(tested.out, failure);

  const ProcessResult dropped = runVelmarZip({"extract", "--scan", zip, path("dropped")});
  EXPECT_EQ(dropped.exitCode, 1);
  EXPECT_EQ(dropped.err, failure);
  EXPECT_EQ(readFile(path("dropped/first.txt")), "first\n");
  // By default the incomplete member is removed, while first.txt, extracted before it, stays.
  EXPECT_FALSE(std::filesystem::exists(path("dropped/lost.txt")));

  const ProcessResult kept = runVelmarZip({"extract", "--scan", "--keep-partial", zip, path("kept")});
  EXPECT_EQ(kept.exitCode, 1);
  EXPECT_EQ(kept.err, failure);
  // With --keep-partial the file keeps every byte read up to the end of the archive.
  EXPECT_EQ(readFile(path("kept/lost.txt")), toTheEnd);
}

// Members that try to leave the destination, made the way an attacker would
// (Python's zipfile writes any name it is given): ok.txt, then the probe.
constexpr const char* kProbeZip = R"PY(
import sys, zipfile
def link(z, name, target):
    info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
    info.create_system = 3
    info.external_attr = 0o120777 << 16
    z.writestr(info, target)
archive, outside, probe = sys.argv[1:4]
with zipfile.ZipFile(archive, "w") as z:
    z.writestr("ok.txt", "fine")
    if probe == "parent":
        z.writestr("../evil", "climbed out")
    elif probe == "inner parent":
        z.writestr("a/../../evil2", "climbed out")
    elif probe == "absolute link":
        link(z, "link", outside)
    elif probe == "through an absolute link":
        link(z, "link", outside)
        z.writestr("link/x", "through an absolute link")
    elif probe == "through a climbing link":
        link(z, "up", "../..")
        z.writestr("up/evil3", "through a climbing link")
)PY";

TEST_F(CliBehaviourTest, ExtractKeepsEverythingInsideDestAndReportsTheProbe) {
  const struct {
    const char* probe;
    std::string err;
  } cases[] = {
      {"parent", "..: Refused: the path leaves the destination folder\n"},
      {"inner parent", "a/..: Refused: the path leaves the destination folder\n"},
      {"absolute link", "link: Refused: the link target lies outside the destination folder\n"},
      // The folder comes first, so the link cannot take its place afterwards.
      {"through an absolute link",
       "link: Archive entry is a file but a folder exists at the destination already. Won't replace that.\n"},
      {"through a climbing link",
       "up: Archive entry is a file but a folder exists at the destination already. Won't replace that.\n"},
  };
  // Everything lands in the sandbox if it escapes: the absolute link points
  // into it rather than at a system folder, so a fault cannot harm the machine.
  const std::string outside = makeFolder("outside");
  for (const auto& c : cases) {
    const std::string zip = path("probe.zip");
    // Python's zipfile writes the probe archive: ok.txt first, then the members of the chosen
    // case. Mode "w" replaces the previous case's probe.zip.
    const ProcessResult made = runProcess({"python3", "-c", kProbeZip, zip, outside, c.probe});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // DEST is not created beforehand; extract creates it, together with jail.
    const std::string dest = path("jail/dest");

    const ProcessResult extracted = runVelmarZip({"extract", zip, dest});
    EXPECT_EQ(extracted.exitCode, 1) << c.probe;
    EXPECT_EQ(extracted.err, c.err) << c.probe;
    // A refused member does not stop extraction: ok.txt, which comes first, is still written.
    EXPECT_EQ(readFile(dest + "/ok.txt"), "fine") << c.probe;

    std::vector<std::string> outsideDest;
    // Walks the whole sandbox but does not descend into DEST. Whatever is found outside it must be
    // only jail, outside and probe.zip, so nothing was written past the destination, not even into
    // outside, which the link targets.
    for (auto it = std::filesystem::recursive_directory_iterator(mRoot);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      if (it->path() == dest) {
        it.disable_recursion_pending();
        continue;
      }
      outsideDest.push_back(std::filesystem::relative(it->path(), mRoot).string());
    }
    std::sort(outsideDest.begin(), outsideDest.end());
    EXPECT_EQ(outsideDest, (std::vector<std::string>{"jail", "outside", "probe.zip"})) << c.probe;
    // Removing jail lets the next case start with no DEST and no links left over from this one.
    std::filesystem::remove_all(path("jail"));
  }
}

}  // namespace
}  // namespace velmar::cli::test
