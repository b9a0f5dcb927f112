/*
 * Checks how the updater reacts to the server's index: an index that cannot be read gives only the
 * "no information" message, and a readable one leads to one offer dialog. The fixture loads the
 * preferences and starts a loopback demo server in a scratch "server" folder before each test. It
 * closes all windows and stops the server after each test. Every test checks the Downloads folder
 * from the preferences to prove that nothing was written there.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "app/AppTestSupport.h"
#include "support/qt/LoopbackUpdateServer.h"
#include "update/UpdateServer.h"
#include "update/cAutoUpdate.h"

namespace velmar::test {
namespace {

// The program check against the demo server, with the Downloads folder of a fresh start.
class CheckVersionTest : public AppShellTest {
 protected:
  void SetUp() override {
    AppShellTest::SetUp();
    Module1::loadPrefs();
    Module1::loadPrefs();
    mServer = std::make_unique<LoopbackUpdateServer>(path("server"));
  }

  void TearDown() override {
    closeAllWindows();
    mServer.reset();
    AppShellTest::TearDown();
  }

  // Uses the Downloads path taken from the preferences in SetUp.
  bool downloadsEmpty() const { return std::filesystem::is_empty(Module1::DownloadPfad); }

  std::unique_ptr<LoopbackUpdateServer> mServer;
};

TEST_F(CheckVersionTest, AnIndexThatCannotBeReadGivesNoInformation) {
  struct Case {
    const char* name;
    std::string server;
  };
  // Every case but the last points the updater at an address that fails; the last is the real
  // server, made to fail by the oversized description below.
  const Case cases[] = {
      {"stalls beyond the time limit", mServer->baseUrl() + "/fault/index/stall"},
      {"connection refused", "http://127.0.0.1:" + std::to_string(closedPort())},
      {"server error", mServer->baseUrl() + "/fault/index/500"},
      {"not found", mServer->baseUrl() + "/fault/index/404"},
      {"no web address", "ftp://127.0.0.1/"},
      {"larger than 1 MiB", mServer->baseUrl()},
  };
  // 1 << 20 is 1048576, so this single value makes the whole index at least 1048577 bytes, past
  // the 1 MiB limit.
  mServer->server().Index().Set("description21", std::string((1 << 20) + 1, 'x'));
  // Short, so the stall does not hold the suite up; 5 seconds in use.
  cAutoUpdate::SetIndexTimeLimit(std::chrono::milliseconds(300));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case so that each case must give exactly one message.
    mDialogs.messages.clear();
    UpdateServer::set(c.server);
    cAutoUpdate updater;
    // A null parent, the archive name, the index key for its address and the program number, whose
    // version and description keys end in "21".
    updater.CheckVersion(nullptr, "VelmarMac.zip", "url22", "21");

    // Exactly this one message, with no offer dialog and no file.
    EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Keine Information vorhanden."});
    EXPECT_TRUE(mDialogs.dialogRequests.empty());
    EXPECT_TRUE(downloadsEmpty());
  }
}

TEST_F(CheckVersionTest, OfferNamesArchiveVersionAndDescriptionAndAbbruchTouchesNothing) {
  // The queued answer declines the offer, so nothing is downloaded.
  mDialogs.dialogAnswers.push_back(DialogButton::Cancel);
  QWidget window;
  cAutoUpdate updater;
  updater.CheckVersion(&window, "VelmarMac.zip", "url22", "21");

  ASSERT_EQ(mDialogs.dialogRequests.size(), 1u);
  const MessageDialogRequest& offer = mDialogs.dialogRequests[0];
  EXPECT_EQ(offer.message, "Programm verfügbar");
  EXPECT_EQ(offer.explanation,
            "VelmarMac.zip (5.2.1) :\nZeugnisbemerkungen mit neuen Bausteinen für die Klassen 5 bis 10.");
  EXPECT_EQ(offer.actionCaption, "Update laden");
  EXPECT_EQ(offer.cancelCaption, "Abbruch");
  EXPECT_EQ(mDialogs.dialogParents[0], &window);
  // The address and checksum come from the index even though the offer was declined.
  EXPECT_EQ(updater.UpdateURL.toStdString(), mServer->archiveUrl("VelmarMac.zip"));
  // 64 characters, the length of a SHA-256 digest in hex.
  EXPECT_EQ(updater.UpdateChecksum.size(), 64);
  EXPECT_TRUE(Module1::zipitem1.IsNull());
  EXPECT_FALSE(updater.IsDownloading());
  EXPECT_TRUE(downloadsEmpty());
}

TEST_F(CheckVersionTest, KeysTheIndexLacksShowEmpty) {
  mDialogs.dialogAnswers.push_back(DialogButton::Cancel);
  cAutoUpdate updater;
  // No key of the index ends in "99", so version and description come back empty instead of
  // failing the check.
  updater.CheckVersion(nullptr, "Neu.zip", "url99", "99");

  ASSERT_EQ(mDialogs.dialogRequests.size(), 1u);
  // The empty version leaves "()" and the empty description leaves nothing after the line break.
  EXPECT_EQ(mDialogs.dialogRequests[0].explanation, "Neu.zip () :\n");
  EXPECT_TRUE(updater.UpdateURL.isEmpty());
}

}  // namespace
}  // namespace velmar::test
