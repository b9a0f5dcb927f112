// Tests of downloading an archive: complete transfers, failures that keep the old one, "Abbruch", HTTPS.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QtTest/QTest>
#include <cstdlib>
#include <memory>

#include "app/AppTestSupport.h"
#include "support/qt/LoopbackUpdateServer.h"
#include "update/PartFile.h"
#include "update/cAutoUpdate.h"

namespace velmar::test {
namespace {

constexpr const char* kArchive = "VelmarMac.zip";
constexpr const char* kOldArchive = "the archive downloaded last time";

// Downloads from the demo server into a Downloads folder that holds an old archive.
class DownloadTest : public AppShellTest {
 protected:
  void SetUp() override {
    AppShellTest::SetUp();
    mDownloads = makeFolder("Downloads");
    mServer = std::make_unique<LoopbackUpdateServer>(path("server"));
    makeFile("Downloads/VelmarMac.zip", kOldArchive);
  }

  void TearDown() override {
    mUpdater.reset();
    closeAllWindows();
    mServer.reset();
    AppShellTest::TearDown();
  }

  std::string target() const { return mDownloads + "/" + kArchive; }

  // Starts the download of url and waits until it has ended.
  void download(const std::string& url, const std::string& checksum = "") {
    mUpdater = std::make_unique<cAutoUpdate>();
    mUpdater->UpdateURL = QString::fromStdString(url);
    mUpdater->UpdateChecksum = QString::fromStdString(checksum);
    mUpdater->Update(FolderItem(target()), nullptr);
    ASSERT_TRUE(waitUntil([this] { return !mUpdater->IsDownloading(); }));
  }

  std::string checksum() const {
    return sha256(mServer->archiveBytes(kArchive));
  }

  static std::string sha256(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
  }

  void expectOldArchiveKept() const {
    EXPECT_EQ(contents(target()), kOldArchive);
    EXPECT_FALSE(exists(target() + PartFile::kSuffix));
  }

  std::string mDownloads;
  std::unique_ptr<LoopbackUpdateServer> mServer;
  std::unique_ptr<cAutoUpdate> mUpdater;
};

TEST_F(DownloadTest, CompleteTransfersReplaceTheArchive) {
  struct Case {
    const char* name;
    const char* faultPrefix;
    bool withChecksum;
  };
  const Case cases[] = {
      {"with Content-Length and checksum", "", true},
      {"without Content-Length", "/fault/archive/nolength", false},
      {"through a redirect", "/fault/archive/redirect", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeFile("Downloads/VelmarMac.zip", kOldArchive);
    mDialogs.messages.clear();
    download(mServer->archiveUrl(kArchive, c.faultPrefix), c.withChecksum ? checksum() : "");

    EXPECT_EQ(contents(target()), mServer->archiveBytes(kArchive));
    EXPECT_FALSE(exists(target() + PartFile::kSuffix));
    EXPECT_EQ(FolderItem(target()).MacCreator(), "ZIP ");
    EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Download erfolgreich."});
    EXPECT_EQ(wAutoUpdate::existing(), nullptr) << "the progress window closes";
  }
}

TEST_F(DownloadTest, FailuresKeepTheOldArchiveAndRemoveThePartFile) {
  struct Case {
    const char* name;
    std::string url;
    bool withChecksum;
    const char* title;
  };
  const Case cases[] = {
      {"404", mServer->archiveUrl(kArchive, "/fault/archive/404"), false, "Fehler 404 aufgetreten."},
      {"500", mServer->archiveUrl(kArchive, "/fault/archive/500"), false, "Fehler 500 aufgetreten."},
      {"connection dropped half way", mServer->archiveUrl(kArchive, "/fault/archive/drop"), false,
       "Fehler 102 aufgetreten."},
      {"checksum mismatch", mServer->archiveUrl(kArchive, "/fault/archive/corrupt"), true,
       "Fehler: Prüfsumme stimmt nicht."},
      {"no such archive", mServer->archiveUrl("NoSuch.zip"), false, "Fehler 404 aufgetreten."},
      {"connection refused", "http://127.0.0.1:" + std::to_string(closedPort()) + "/archives/VelmarMac.zip", false,
       "Fehler 102 aufgetreten."},
      {"local file instead of a web address", "file:///etc/hostname", false, "Fehler 100 aufgetreten."},
      {"empty address", "", false, "Fehler 100 aufgetreten."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    download(c.url, c.withChecksum ? checksum() : "");

    expectOldArchiveKept();
    EXPECT_EQ(progressTitle().toStdString(), c.title);
    EXPECT_TRUE(mDialogs.messages.empty());
    closeAllWindows();
  }
}

TEST_F(DownloadTest, AFolderThatRefusesThePartFileIsReported) {
  lock(mDownloads);
  download(mServer->archiveUrl(kArchive));

  expectOldArchiveKept();
  EXPECT_EQ(progressTitle().toStdString(),
            "Fehler: VelmarMac.zip.part kann nicht angelegt werden (Operation not permitted).");
}

TEST_F(DownloadTest, AbbruchEndsTheTransferAndLeavesNoPartFile) {
  mUpdater = std::make_unique<cAutoUpdate>();
  mUpdater->UpdateURL = QString::fromStdString(mServer->archiveUrl(kArchive, "/fault/archive/stall"));
  mUpdater->Update(FolderItem(target()), nullptr);
  auto* progress = wAutoUpdate::existing()->findChild<QLabel*>("stProgress");
  // The server sends half, then waits: the window shows what came.
  ASSERT_TRUE(waitUntil([&] { return progress->text().contains(" von "); }));
  EXPECT_TRUE(exists(target() + PartFile::kSuffix));

  wAutoUpdate::existing()->findChild<QPushButton*>("btnCancel")->click();

  EXPECT_FALSE(mUpdater->IsDownloading());
  EXPECT_EQ(wAutoUpdate::existing(), nullptr);
  expectOldArchiveKept();
  EXPECT_TRUE(mDialogs.messages.empty());
}

TEST_F(DownloadTest, HttpsWithACertificateTheTestTrusts) {
  const std::string certificate = path("server.crt");
  const std::string key = path("server.key");
  const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                              "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " + key +
                              " -out " + certificate + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  demo::DemoServerOptions options;
  options.tlsCertificate = certificate;
  options.tlsKey = key;
  LoopbackUpdateServer tlsServer(path("tls-server"), options);
  ASSERT_EQ(tlsServer.baseUrl().rfind("https://", 0), 0u);

  // Untrusted, the certificate fails the handshake.
  download(tlsServer.archiveUrl(kArchive));
  expectOldArchiveKept();
  EXPECT_EQ(progressTitle().toStdString(), "Fehler 102 aufgetreten.");
  closeAllWindows();

  const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
  QSslConfiguration trusting = saved;
  trusting.addCaCertificates(QSslCertificate::fromPath(QString::fromStdString(certificate)));
  QSslConfiguration::setDefaultConfiguration(trusting);
  download(tlsServer.archiveUrl(kArchive), sha256(tlsServer.archiveBytes(kArchive)));
  QSslConfiguration::setDefaultConfiguration(saved);

  EXPECT_EQ(contents(target()), tlsServer.archiveBytes(kArchive));
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Download erfolgreich."});
}

}  // namespace
}  // namespace velmar::test
