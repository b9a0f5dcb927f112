// Downloads through the system's proxy, with and without a proxy login.
#include <gtest/gtest.h>

#include <QUrl>
#include <memory>

#include "support/qt/LoopbackProxy.h"
#include "update/DownloadTestSupport.h"

namespace velmar::test {
namespace {

// A host name that resolves nowhere: only a proxy can reach it, so a download
// that succeeds went through the proxy, and no localhost exception of the
// system's proxy rules can make the test pass without it.
constexpr const char* kSchoolHost = "velmar-updates.invalid";

// Downloads through a loopback proxy named in http_proxy, as a school network has them.
class ProxyDownloadTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    const auto serverPort = static_cast<quint16>(QUrl(QString::fromStdString(mServer->baseUrl())).port());
    mProxy = std::make_unique<LoopbackProxy>(serverPort);
    mSavedProxy = qgetenv("http_proxy");
    mSavedNoProxy = qgetenv("no_proxy");
    qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(mProxy->port()));
    qunsetenv("no_proxy");
  }

  void TearDown() override {
    restore("http_proxy", mSavedProxy);
    restore("no_proxy", mSavedNoProxy);
    DownloadTest::TearDown();
    mProxy.reset();
  }

  static void restore(const char* name, const QByteArray& value) {
    if (value.isNull()) {
      qunsetenv(name);
    } else {
      qputenv(name, value);
    }
  }

  std::string schoolUrl() const {
    const int port = QUrl(QString::fromStdString(mServer->baseUrl())).port();
    return "http://" + std::string(kSchoolHost) + ":" + std::to_string(port) + "/archives/" + kArchive;
  }
  std::string proxyServer() const { return "127.0.0.1:" + std::to_string(mProxy->port()); }

  std::unique_ptr<LoopbackProxy> mProxy;
  QByteArray mSavedProxy;
  QByteArray mSavedNoProxy;
};

TEST_F(ProxyDownloadTest, TheArchiveComesThroughTheSystemsProxy) {
  download(schoolUrl(), checksum());

  expectArchiveReplaced();
  EXPECT_EQ(mProxy->forwarded, std::vector<std::string>{schoolUrl()});
  EXPECT_TRUE(mDialogs.loginServers.empty());
}

TEST_F(ProxyDownloadTest, AProxyLoginIsAskedOnceAndKeptForTheRun) {
  mProxy->requireLogin("schueler", "geheim");
  mDialogs.loginAnswers.push_back(Login{"schueler", "geheim"});
  download(schoolUrl(), checksum());

  expectArchiveReplaced();
  EXPECT_EQ(mDialogs.loginServers, std::vector<std::string>{proxyServer()});
  EXPECT_GE(mProxy->refusals, 1);
  EXPECT_EQ(mProxy->forwarded.size(), 1u);

  // A later download, on a new network object, uses the login given.
  makeFile("Downloads/VelmarMac.zip", kOldArchive);
  mDialogs.messages.clear();
  download(schoolUrl());
  expectArchiveReplaced();
  EXPECT_EQ(mDialogs.loginServers.size(), 1u);
}

TEST_F(ProxyDownloadTest, ACancelledProxyLoginIsTheProxysError) {
  mProxy->requireLogin("schueler", "geheim");
  mDialogs.loginAnswers.push_back(std::nullopt);
  download(schoolUrl());

  EXPECT_EQ(progressTitle().toStdString(), "Fehler 407 aufgetreten.");
  expectOldArchiveKept();
  expectNoLeftovers();
  EXPECT_TRUE(mProxy->forwarded.empty());
}

}  // namespace
}  // namespace velmar::test
