// velmar-zip against archives that real tools write: Info-ZIP zip, bsdtar and
// Python's zipfile. The peers' own readings (zipfile, unzip) are the reference.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/NoiseBytes.h"
#include "tools/CliTestSupport.h"

namespace velmar::cli::test {
namespace {

// Prints one normalised line per member, either from velmar-zip's JSON
// ("velmar FILE") or from zipfile's reading of the archive ("zipfile ARCHIVE").
// json.loads also proves that the JSON is valid.
constexpr const char* kNormalise = R"PY(
import json, sys, zipfile
def row(raw, name, size, csize, method, crc, time, folder, mode, host, comment):
    return f"{raw}|{name}|{size}|{csize}|{method}|{crc:08x}|{time}|{folder}|{mode:o}|{host}|{comment}"
kind, path = sys.argv[1], sys.argv[2]
if kind == "velmar":
    with open(path, encoding="utf-8") as f:
        listing = json.load(f)
    print("comment", listing["comment"], "corrupted", listing["corrupted"])
    for e in listing["entries"]:
        print(row(e["rawName"], e["name"], e["size"], e["compressedSize"], e["method"], int(e["crc32"], 16),
                  e["time"], e["isFolder"], e["unixMode"], e["osMadeBy"], e["comment"]))
else:
    with zipfile.ZipFile(path) as z:
        print("comment", z.comment.decode("utf-8", "replace"), "corrupted", False)
        for i in z.infolist():
            raw = i.orig_filename.encode("utf-8" if i.flag_bits & 0x800 else "cp437")
            time = None if i.date_time == (1980, 0, 0, 0, 0, 0) else "%04d-%02d-%02d %02d:%02d:%02d" % i.date_time
            print(row(raw.hex(), raw.decode("utf-8", "replace"), i.file_size, i.compress_size, i.compress_type,
                      i.CRC, time, i.is_dir(), i.external_attr >> 16, i.create_system,
                      i.comment.decode("utf-8", "replace")))
)PY";

// Zips the current folder into $1 ($2: "stored" or "deflated") with an archive
// comment, a member comment and symbolic links kept as links.
constexpr const char* kPythonZip = R"PY(
import os, sys, zipfile
method = zipfile.ZIP_STORED if sys.argv[2] == "stored" else zipfile.ZIP_DEFLATED
with zipfile.ZipFile(sys.argv[1], "w", method) as z:
    z.comment = "made by Python zipfile".encode()
    for folder, dirs, files in os.walk("."):
        dirs.sort()
        for name in sorted(dirs) + sorted(files):
            path = os.path.join(folder, name)[2:]
            if os.path.islink(path):
                info = zipfile.ZipInfo(path, date_time=(2020, 2, 29, 23, 59, 58))
                info.create_system = 3
                info.external_attr = 0o120777 << 16
                z.writestr(info, os.readlink(path))
            elif name == "a.txt":
                info = zipfile.ZipInfo.from_file(path, path)
                info.comment = "greeting".encode()
                info.compress_type = method
                with open(path, "rb") as f:
                    z.writestr(info, f.read())
            else:
                z.write(path, path)
)PY";

struct ArchiveMaker {
  const char* name;
  // Run with sh in the source folder; $1 is the archive to write.
  std::string script;
  std::vector<std::string> extraArgs;
};

void PrintTo(const ArchiveMaker& maker, std::ostream* out) { *out << maker.name; }

const std::vector<ArchiveMaker>& makers() {
  static const std::vector<ArchiveMaker> kMakers{
      {"InfoZipDeflated", R"(zip -q -r "$1" .)", {}},
      {"InfoZipStored", R"(zip -q -r -0 "$1" .)", {}},
      {"InfoZipSymlinks", R"(zip -q -r -y "$1" .)", {}},
      // Written to a pipe, zip cannot seek back and uses data descriptors
      // (it refuses -y there: a stored link would need its size up front).
      {"InfoZipStreamed", R"(zip -q -r - . | cat > "$1")", {}},
      {"Bsdtar", R"(bsdtar --format zip -cf "$1" *)", {}},
      {"PythonStored", R"(python3 -c "$2" "$1" stored)", {kPythonZip}},
      {"PythonDeflated", R"(python3 -c "$2" "$1" deflated)", {kPythonZip}},
  };
  return kMakers;
}

class PeerInteropTest : public SandboxTest, public ::testing::WithParamInterface<ArchiveMaker> {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    makeSourceTree();
    mArchive = path("archive.zip");
    std::vector<std::string> args{mArchive};
    args.insert(args.end(), GetParam().extraArgs.begin(), GetParam().extraArgs.end());
    const ProcessResult made = runShell(GetParam().script, args, path("src"));
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }

  // Files around the 16 KB copy chunk, incompressible data, an empty file and
  // folder, a non-ASCII name, an executable and a link.
  void makeSourceTree() {
    writeFile("src/a.txt", "hello\n");
    writeFile("src/empty", "");
    std::string numbers;
    for (int i = 1; i <= 20000; ++i) numbers += std::to_string(i) + "\n";
    writeFile("src/dir/sub/numbers.txt", numbers);
    writeFile("src/noise.bin", velmar::testing::noiseBytes(70000));
    writeFile("src/caf\xC3\xA9.txt", "caf\xC3\xA9\n");
    ::chmod(writeFile("src/run.sh", "#!/bin/sh\necho run\n").c_str(), 0755);
    makeFolder("src/emptydir");
    ASSERT_EQ(::symlink("a.txt", path("src/link").c_str()), 0);
  }

  std::string normalised(const std::string& kind, const std::string& file) {
    const ProcessResult result = runProcess({"python3", "-c", kNormalise, kind, file});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
  }

  std::string mArchive;
};

TEST_P(PeerInteropTest, ListJsonAgreesWithPythonZipfile) {
  const ProcessResult listed = runVelmarZip({"list", "--json", mArchive});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.err, "");
  writeFile("listing.json", listed.out);
  const std::string reference = normalised("zipfile", mArchive);
  ASSERT_NE(reference.find("a.txt"), std::string::npos) << reference;
  EXPECT_EQ(normalised("velmar", path("listing.json")), reference);
}

TEST_P(PeerInteropTest, TestPassesLikeUnzip) {
  const ProcessResult unzip = runProcess({"unzip", "-tqq", mArchive});
  ASSERT_EQ(unzip.exitCode, 0) << unzip.out << unzip.err;
  const ProcessResult tested = runVelmarZip({"test", mArchive});
  EXPECT_EQ(tested.exitCode, 0);
  EXPECT_EQ(tested.out, "");
  EXPECT_EQ(tested.err, "");
}

TEST_P(PeerInteropTest, ExtractGivesTheTreeUnzipGives) {
  const ProcessResult unzip = runProcess({"unzip", "-qq", mArchive, "-d", path("by-unzip")});
  ASSERT_EQ(unzip.exitCode, 0) << unzip.out << unzip.err;
  // A relative DEST that does not exist yet.
  const ProcessResult extracted = runVelmarZip({"extract", mArchive, "out/by-velmar"}, mRoot);
  EXPECT_EQ(extracted.exitCode, 0);
  EXPECT_EQ(extracted.err, "");
  const std::string expected = describeTree(path("by-unzip"));
  ASSERT_NE(expected.find("numbers.txt"), std::string::npos) << expected;
  EXPECT_EQ(describeTree(path("out/by-velmar")), expected);
}

INSTANTIATE_TEST_SUITE_P(Makers, PeerInteropTest, ::testing::ValuesIn(makers()),
                         [](const ::testing::TestParamInfo<ArchiveMaker>& info) { return info.param.name; });

}  // namespace
}  // namespace velmar::cli::test
