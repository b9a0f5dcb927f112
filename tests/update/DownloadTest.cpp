/*
 * Runs whole downloads against the loopback demo server through the shared download fixture and
 * checks what ends up in the Downloads folder. Complete transfers must replace the old archive.
 * Failures of every kind must keep the old archive, leave no part file, and put their error in the
 * progress window's title. The same checks cover a transfer past the size limit, a Downloads
 * folder that refuses the part file, and HTTPS with a certificate made for the test.
 */
#include <gtest/gtest.h>

#include <QSslCertificate>
#include <QSslConfiguration>
#include <cstdlib>

#include "update/DownloadTestSupport.h"

namespace velmar::test {
namespace {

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
    // An empty checksum string is passed for the case without Content-Length.
    download(mServer->archiveUrl(kArchive, c.faultPrefix), c.withChecksum ? checksum() : "");

    expectArchiveReplaced();
    // The stored archive gets the Mac creator "ZIP ".
    EXPECT_EQ(FolderItem(target()).MacCreator(), "ZIP ");
    EXPECT_EQ(wAutoUpdate::existing(), nullptr) << "the progress window closes";
  }
}

// Error statuses and bodies that are no archive end the download at once;
// nothing of them is kept.
TEST_F(DownloadTest, FailuresKeepTheOldArchiveAndRemoveThePartFile) {
  struct Case {
    const char* name;
    std::string url;
    bool withChecksum;
    const char* title;
  };
  // A 200 answer whose body is no zip, such as a login page or gzip data, is refused by content
  // and not by status.
  const Case cases[] = {
      {"404", mServer->archiveUrl(kArchive, "/fault/archive/404"), false, "Fehler 404 aufgetreten."},
      {"500", mServer->archiveUrl(kArchive, "/fault/archive/500"), false, "Fehler 500 aufgetreten."},
      {"login page answered with 200", mServer->archiveUrl(kArchive, "/fault/archive/login"), false,
       "Fehler: Die geladene Datei ist kein ZIP-Archiv."},
      {"gzip-encoded body", mServer->archiveUrl(kArchive, "/fault/archive/gzip"), false,
       "Fehler: Die geladene Datei ist kein ZIP-Archiv."},
      {"redirect to a local file", mServer->archiveUrl(kArchive, "/fault/archive/redirect"), false,
       "Fehler 302 aufgetreten."},
      {"checksum mismatch", mServer->archiveUrl(kArchive, "/fault/archive/corrupt"), true,
       "Fehler: Prüfsumme stimmt nicht."},
      {"no such archive", mServer->archiveUrl("NoSuch.zip"), false, "Fehler 404 aufgetreten."},
      {"connection refused", "http://127.0.0.1:" + std::to_string(closedPort()) + "/archives/VelmarMac.zip", false,
       "Fehler 102 aufgetreten."},
      {"local file instead of a web address", "file:///etc/hostname", false, "Fehler 100 aufgetreten."},
      {"empty address", "", false, "Fehler 100 aufgetreten."},
  };
  // Makes the redirect fault point at a file: address; the redirect case expects a 302 error
  // because of it.
  mServer->server().SetRedirectBase("file://");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    download(c.url, c.withChecksum ? checksum() : "");

    expectOldArchiveKept();
    expectNoLeftovers();
    EXPECT_EQ(progressTitle().toStdString(), c.title);
    EXPECT_TRUE(mDialogs.messages.empty());
    // Each case closes its window, so the next title is read from a fresh one.
    closeAllWindows();
  }
}

// A hostile server cannot fill the disk: past the largest archive the
// package can read (lowered here from 4 GiB) the transfer stops.
TEST_F(DownloadTest, ATransferPastTheLargestArchiveStops) {
  DownloadSettings settings = cAutoUpdate::CurrentDownloadSettings();
  // One byte under the real archive, so the transfer must stop both with a Content-Length and
  // while counting bytes that have no announced length.
  settings.largestArchive = mServer->archiveBytes(kArchive).size() - 1;
  cAutoUpdate::SetDownloadSettings(settings);
  for (const char* faultPrefix : {"", "/fault/archive/nolength"}) {
    SCOPED_TRACE(faultPrefix);
    download(mServer->archiveUrl(kArchive, faultPrefix));

    expectOldArchiveKept();
    expectNoLeftovers();
    EXPECT_EQ(progressTitle().toStdString(), cAutoUpdate::kTooLarge);
    closeAllWindows();
  }
}

TEST_F(DownloadTest, AFolderThatRefusesThePartFileIsReported) {
  // The locked folder makes creating the part file fail, and the system's reason is quoted in the
  // title.
  lock(mDownloads);
  download(mServer->archiveUrl(kArchive));

  expectOldArchiveKept();
  expectNoLeftovers();
  EXPECT_EQ(progressTitle().toStdString(),
            "Fehler: VelmarMac.zip.part kann nicht angelegt werden (Operation not permitted).");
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
  // rfind with start 0 checks only the prefix, so the server must really run TLS.
  ASSERT_EQ(tlsServer.baseUrl().rfind("https://", 0), 0u);

  // Untrusted, the certificate fails the handshake.
  download(tlsServer.archiveUrl(kArchive));
  expectOldArchiveKept();
  expectNoLeftovers();
  EXPECT_EQ(progressTitle().toStdString(), "Fehler 102 aufgetreten.");
  closeAllWindows();

  // The default configuration is saved so it can be put back after the trusting downloads.
  const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
  QSslConfiguration trusting = saved;
  trusting.addCaCertificates(QSslCertificate::fromPath(QString::fromStdString(certificate)));
  QSslConfiguration::setDefaultConfiguration(trusting);
  download(tlsServer.archiveUrl(kArchive), sha256(tlsServer.archiveBytes(kArchive)));
  EXPECT_EQ(contents(target()), tlsServer.archiveBytes(kArchive));
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Download erfolgreich."});
  closeAllWindows();

  // A redirect never leads from https to http.
  makeFile("Downloads/VelmarMac.zip", kOldArchive);
  mDialogs.messages.clear();
  // The redirect now leads to the plain http server, which logs any request it gets.
  tlsServer.server().SetRedirectBase(mServer->baseUrl());
  download(tlsServer.archiveUrl(kArchive, "/fault/archive/redirect"));
  // Restored right after the last download, so later tests see the saved configuration.
  QSslConfiguration::setDefaultConfiguration(saved);

  expectOldArchiveKept();
  expectNoLeftovers();
  EXPECT_EQ(progressTitle().toStdString(), "Fehler 302 aufgetreten.");
  EXPECT_TRUE(mDialogs.messages.empty());
  // The http server's empty log shows the redirect was refused before any request was sent there.
  EXPECT_EQ(mServer->server().ArchiveRequests().size(), 0u) << "nothing was asked over http";
}

}  // namespace
}  // namespace velmar::test
