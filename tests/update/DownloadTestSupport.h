// The fixture of the download tests: demo server, Downloads folder with an old archive.
#pragma once

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <chrono>
#include <memory>
#include <string>

#include "app/AppTestSupport.h"
#include "support/qt/LoopbackUpdateServer.h"
#include "update/PartFile.h"
#include "update/ProxyLogin.h"
#include "update/cAutoUpdate.h"

namespace velmar::test {

inline constexpr const char* kArchive = "VelmarMac.zip";
inline constexpr const char* kOldArchive = "the archive downloaded last time";

// Downloads from the demo server into a Downloads folder that holds an old
// archive. Reconnects wait only a moment; a stall counts after 10 s, far
// beyond any pause of a loaded machine, unless a test shortens it.
class DownloadTest : public AppShellTest {
 protected:
  void SetUp() override {
    AppShellTest::SetUp();
    mDownloads = makeFolder("Downloads");
    mServer = std::make_unique<LoopbackUpdateServer>(path("server"));
    makeFile("Downloads/VelmarMac.zip", kOldArchive);
    DownloadSettings quick;
    quick.firstRetryPause = std::chrono::milliseconds(10);
    quick.stallLimit = std::chrono::seconds(10);
    cAutoUpdate::SetDownloadSettings(quick);
  }

  void TearDown() override {
    mUpdater.reset();
    closeAllWindows();
    mServer.reset();
    cAutoUpdate::SetDownloadSettings(DownloadSettings());
    ProxyLogin::Forget();
    AppShellTest::TearDown();
  }

  std::string target() const { return mDownloads + "/" + kArchive; }
  std::string partFile() const { return target() + PartFile::kSuffix; }
  std::string companion() const { return target() + PartFile::kRecordSuffix; }

  // Starts the download of url with a new updater, as a new "laden" does.
  void startDownload(const std::string& url, const std::string& checksum = "") {
    mUpdater = std::make_unique<cAutoUpdate>();
    mUpdater->UpdateURL = QString::fromStdString(url);
    mUpdater->UpdateChecksum = QString::fromStdString(checksum);
    mUpdater->Update(FolderItem(target()), nullptr);
  }

  // Starts the download of url and waits until it has ended.
  void download(const std::string& url, const std::string& checksum = "") {
    startDownload(url, checksum);
    ASSERT_TRUE(waitUntil([this] { return !mUpdater->IsDownloading(); }));
  }

  std::string checksum() const { return sha256(mServer->archiveBytes(kArchive)); }

  static std::string sha256(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
  }

  void expectNoLeftovers() const {
    EXPECT_FALSE(exists(partFile()));
    EXPECT_FALSE(exists(companion()));
  }

  void expectOldArchiveKept() const { EXPECT_EQ(contents(target()), kOldArchive); }

  void expectArchiveReplaced() const {
    EXPECT_EQ(contents(target()), mServer->archiveBytes(kArchive));
    expectNoLeftovers();
    EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Download erfolgreich."});
  }

  std::string mDownloads;
  std::unique_ptr<LoopbackUpdateServer> mServer;
  std::unique_ptr<cAutoUpdate> mUpdater;
};

}  // namespace velmar::test
