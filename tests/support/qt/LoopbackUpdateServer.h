#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTcpServer>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>

#include "DemoUpdateServer.h"
#include "update/UpdateServer.h"
#include "update/cAutoUpdate.h"
#include "update/wAutoUpdate.h"

namespace velmar::test {

// The demo update server on 127.0.0.1 for one test, its archives in a folder
// of the test's; the installer's update server points at it while it runs.
class LoopbackUpdateServer {
 public:
  explicit LoopbackUpdateServer(const std::string& archiveFolder, demo::DemoServerOptions options = {})
      : mPrevious(UpdateServer::baseUrl()) {
    std::filesystem::create_directories(archiveFolder);
    options.archiveFolder = archiveFolder;
    mServer = std::make_unique<demo::DemoUpdateServer>(options);
    EXPECT_TRUE(mServer->Start()) << mServer->ErrorMessage();
    UpdateServer::set(mServer->BaseUrl());
  }

  ~LoopbackUpdateServer() {
    mServer->Stop();
    UpdateServer::set(mPrevious);
    cAutoUpdate::SetIndexTimeLimit(cAutoUpdate::kDefaultIndexTimeLimit);
  }

  demo::DemoUpdateServer& server() { return *mServer; }
  std::string baseUrl() const { return mServer->BaseUrl(); }
  std::string archiveUrl(const std::string& name, const std::string& faultPrefix = "") const {
    return mServer->BaseUrl() + faultPrefix + "/archives/" + name;
  }
  std::string archiveBytes(const std::string& name) const {
    std::ifstream in(mServer->Archives().PathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::string mPrevious;
  std::unique_ptr<demo::DemoUpdateServer> mServer;
};

// A loopback port on which nothing listens.
inline int closedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const int port = probe.serverPort();
  probe.close();
  return port;
}

// Runs the event loop until done holds; false when it did not within the bound.
inline bool waitUntil(const std::function<bool()>& done) {
  constexpr int kBoundMs = 30000;
  return QTest::qWaitFor(done, kBoundMs);
}

// The progress window's title line and progress text; empty when it is closed.
inline QString progressTitle() {
  wAutoUpdate* window = wAutoUpdate::existing();
  return window ? window->findChild<QLabel*>("stTitle")->text() : QString();
}

// Closes every top-level window and deletes those that asked for it.
inline void closeAllWindows() {
  for (QWidget* window : QApplication::topLevelWidgets()) window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace velmar::test
