// Tests of the demo update server: its Mac and Windows archives, its index with checksums, its fault paths.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <memory>
#include <optional>

#include "ByteRange.h"
#include "DemoCatalogue.h"
#include "Fault.h"
#include "support/FolderItemTestSupport.h"
#include "support/ZipPeerChecks.h"
#include "support/qt/LoopbackUpdateServer.h"
#include "update/cAutoUpdate.h"
#include "zip/ZipArchive.h"
#include "zip/ZipFolderItem.h"

namespace velmar::test {
namespace {

// Each test gets its own demo server, so the archives and index it reads are built fresh.
class DemoServerTest : public ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    mServer = std::make_unique<LoopbackUpdateServer>(path("server"));
  }

  void TearDown() override {
    mServer.reset();
    ScratchFolderTest::TearDown();
  }

  // A path on disk inside the server folder, not a web address.
  std::string archivePath(const std::string& name) const { return mServer->server().Archives().PathOf(name); }

  std::unique_ptr<LoopbackUpdateServer> mServer;
};

TEST_F(DemoServerTest, MacArchivesExtractAsAMacWroteThem) {
  for (const demo::DemoProgram& program : demo::DemoPrograms()) {
    const std::string name = std::string(program.downloadName) + "Mac";
    SCOPED_TRACE(name);
    // Other zip readers must accept the archive too, not only the package's own reader.
    testing::expectPeersAccept(archivePath(demo::MacArchiveName(program)));
    ZipArchive archive;
    ASSERT_TRUE(archive.Open(FolderItem(archivePath(demo::MacArchiveName(program))), false, ZipArchive::EncodedAsUnicode(),
                             false, true));
    const std::string into = makeFolder("extracted-" + name);
    // On failure the extractor's own message is printed with the assertion.
    ASSERT_TRUE(archive.Tree(false)->ExtractInto(FolderItem(into))) << archive.Tree(false)->LastErrorMessage();

    // Each Mac archive holds one top folder named after the program plus "Mac".
    const std::string folder = into + "/" + name;
    EXPECT_TRUE(exists(folder + "/" + name + ".app/Contents/MacOS/" + name));
    EXPECT_TRUE(exists(folder + "/Bausteine/Baustein 1.txt"));
    // The __MACOSX entries are read back as Mac type and creator data on the extracted files, so
    // no such folder appears.
    EXPECT_FALSE(exists(into + "/__MACOSX")) << "companions become Mac data, not files";
    const FolderItem manual(folder + "/Anl" + program.downloadName + ".pdf");
    // The first 8 bytes are checked, so the manual must be a real PDF and not a placeholder.
    EXPECT_EQ(contents(manual.AbsolutePath()).substr(0, 8), "%PDF-1.4");
    EXPECT_EQ(manual.MacType(), "PDF ");
    EXPECT_EQ(manual.MacCreator(), "prvw");
    EXPECT_EQ(FolderItem(folder + "/Ferien.txt").MacType(), "TEXT");
  }
}

// Windows archives are only listed, not extracted.
TEST_F(DemoServerTest, WindowsArchivesHoldProgramLibrariesAndManual) {
  for (const demo::DemoProgram& program : demo::DemoPrograms()) {
    const std::string name = program.downloadName;
    SCOPED_TRACE(name);
    const std::vector<std::string> names = testing::peerNames(archivePath(demo::WindowsArchiveName(program)));
    for (const std::string& member : {name + "/" + name + ".exe", name + "/" + name + " Libs/Grafik.dll",
                                      name + "/Anl" + name + ".pdf", name + "/Ferien.txt"}) {
      EXPECT_NE(std::find(names.begin(), names.end(), member), names.end()) << member;
    }
  }
}

// The index is rendered with the archive base address so that its url keys name full addresses.
TEST_F(DemoServerTest, IndexNamesEveryKeyWithTheArchivesChecksums) {
  const QString index = QString::fromStdString(mServer->server().Index().Text(mServer->baseUrl() + "/archives/"));
  // A hex SHA-256 of the archive's bytes, the form the index's checksum keys hold.
  auto checksum = [this](const std::string& archive) {
    return QCryptographicHash::hash(QByteArray::fromStdString(mServer->archiveBytes(archive)), QCryptographicHash::Sha256)
        .toHex();
  };
  auto expectArchive = [&](const char* urlKey, const std::string& archive) {
    EXPECT_EQ(cAutoUpdate::ParseKey(urlKey, index).toStdString(), mServer->archiveUrl(archive));
    // Every checksum key is "sha256" before the url key, e.g. "sha256url54"; toLatin1 turns it
    // into bytes to compare with the hex array.
    EXPECT_EQ(cAutoUpdate::ParseKey(QString("sha256") + urlKey, index).toLatin1(), checksum(archive));
  };
  for (const demo::DemoProgram& program : demo::DemoPrograms()) {
    SCOPED_TRACE(program.downloadName);
    // The program keys start with a capital V, while the installer below uses "version47".
    EXPECT_EQ(cAutoUpdate::ParseKey(QString("Version") + program.number, index), program.version);
    EXPECT_EQ(cAutoUpdate::ParseKey(QString("description") + program.number, index),
              QString::fromUtf8(program.description));
    expectArchive(program.macUrlKey, demo::MacArchiveName(program));
    expectArchive(program.windowsUrlKey, demo::WindowsArchiveName(program));
  }
  // The installer entry is numbered 47, with its Mac archive under url54 and its Windows archive
  // under url47.
  EXPECT_EQ(cAutoUpdate::ParseKey("version47", index), demo::DemoInstaller::kDate);
  EXPECT_EQ(cAutoUpdate::ParseKey("name47", index), demo::DemoInstaller::kName);
  EXPECT_FALSE(cAutoUpdate::ParseKey("description47", index).isEmpty());
  expectArchive("url54", demo::DemoInstaller::kMacArchive);
  expectArchive("url47", demo::DemoInstaller::kWindowsArchive);
}

// The demo server only resumes from a plain start offset; anything it cannot read becomes nullopt
// and a full answer.
TEST(DemoServerRangeTest, OnlyASingleRangeFromAnOffsetIsHonoured) {
  struct Case {
    const char* header;
    std::optional<std::uint64_t> start;
  };
  // An end offset is dropped ("0-99" gives 0), spaces around "=" are allowed, and suffix ranges,
  // several ranges, other units, empty headers and offsets too large for 64 bits are all refused.
  const Case cases[] = {
      {"bytes=1772-", 1772},
      {"bytes=0-99", 0},
      {"bytes = 5-", 5},
      {"bytes=-500", std::nullopt},
      {"bytes=1-2,5-6", std::nullopt},
      {"items=5-", std::nullopt},
      {"", std::nullopt},
      {"bytes=99999999999999999999999-", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(demo::RequestedStart(c.header), c.start);
  }
}

// A path prefix names a fault for one target only; the same prefix read for the other target gives
// no fault.
TEST(DemoServerFaultTest, PathPrefixNamesTheFaultOfOneTarget) {
  using Kind = demo::Fault::Kind;
  using Target = demo::Fault::Target;
  struct Case {
    const char* prefix;
    Target target;
    Kind kind;
    int status;
  };
  // Unknown kinds such as "teapot" and statuses outside the three-digit range such as 5000 give no
  // fault, and only Status faults carry a nonzero status.
  const Case cases[] = {
      {"", Target::Index, Kind::None, 0},
      {"/fault/index/500", Target::Index, Kind::Status, 500},
      {"/fault/index/500", Target::Archive, Kind::None, 0},
      {"/fault/archive/404", Target::Archive, Kind::Status, 404},
      {"/fault/archive/drop", Target::Archive, Kind::Drop, 0},
      {"/fault/index/stall", Target::Index, Kind::Stall, 0},
      {"/fault/archive/nolength", Target::Archive, Kind::NoLength, 0},
      {"/fault/archive/redirect", Target::Archive, Kind::Redirect, 0},
      {"/fault/archive/corrupt", Target::Archive, Kind::Corrupt, 0},
      {"/fault/archive/teapot", Target::Archive, Kind::None, 0},
      {"/fault/archive/5000", Target::Archive, Kind::None, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    const demo::Fault fault = demo::Fault::Parse(c.prefix, c.target);
    EXPECT_EQ(fault.kind, c.kind);
    EXPECT_EQ(fault.status, c.status);
  }
}

}  // namespace
}  // namespace velmar::test
