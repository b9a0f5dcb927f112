// Tests of the installer's own update check from the About window against the demo server.
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <memory>

#include "app/AppTestSupport.h"
#include "support/qt/LoopbackUpdateServer.h"
#include "update/cAutoUpdate.h"
#include "views/AboutWindow.h"

namespace velmar::test {
namespace {

// "nach Update suchen" in the About window against the demo server, whose
// installer entry the tests change.
class SelfUpdateTest : public AppShellTest {
 protected:
  // Each test gets its own demo server over the "server" folder in its scratch path, so index
  // changes never carry over between tests.
  void SetUp() override {
    AppShellTest::SetUp();
    mServer = std::make_unique<LoopbackUpdateServer>(path("server"));
  }

  // Windows close while the server still exists, then the server goes, then the base fixture tears
  // down.
  void TearDown() override {
    closeAllWindows();
    mServer.reset();
    AppShellTest::TearDown();
  }

  // The index the demo server serves; each check reads whatever has been set in it by then.
  demo::DemoIndex& index() { return mServer->server().Index(); }

  // Presses the button; the About window stays open unless the check closes it.
  QPointer<AboutWindow> check() {
    // open() hands out the About window, and PushButton1 on it is "nach Update suchen". The
    // assertions after check() expect the check, with its dialogs, to be over once click()
    // returns.
    QPointer<AboutWindow> window = AboutWindow::open();
    window->findChild<QPushButton*>("PushButton1")->click();
    // A QPointer becomes null if the check deletes the window, so callers can test for a closed
    // window.
    return window;
  }

  std::unique_ptr<LoopbackUpdateServer> mServer;
};

// The About window shows its own date as 04.11.2016. Only a strictly later valid date leads to the
// offer. The same day or an earlier one reports the current version. A missing, empty, non-date or
// impossible date such as 31.02 reports that no information exists.
TEST_F(SelfUpdateTest, OnlyALaterIndexDateOffersTheUpdate) {
  struct Case {
    const char* name;
    const char* date;  // nullptr: no "version47" in the index
    const char* message;  // nullptr: the offer
  };
  const Case cases[] = {
      {"a day later", "05.11.2016", nullptr},
      {"one-digit day and month", "5.12.2016", nullptr},
      {"the same day", "04.11.2016", "Sie benutzen die aktuelle Version."},
      {"a day earlier", "03.11.2016", "Sie benutzen die aktuelle Version."},
      {"missing", nullptr, "Keine Information vorhanden."},
      {"empty", "", "Keine Information vorhanden."},
      {"no date", "bald", "Keine Information vorhanden."},
      {"no such day", "31.02.2017", "Keine Information vorhanden."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A null date removes the key so the index has no version47 at all, which differs from the
    // empty-string case.
    if (c.date != nullptr) {
      index().Set("version47", c.date);
    } else {
      index().Remove("version47");
    }
    mDialogs.messages.clear();
    mDialogs.dialogRequests.clear();
    // An offer is expected only for these cases, and answering Cancel ends it without a download.
    if (c.message == nullptr) mDialogs.dialogAnswers.push_back(DialogButton::Cancel);
    QPointer<AboutWindow> window = check();

    if (c.message == nullptr) {
      ASSERT_EQ(mDialogs.dialogRequests.size(), 1u);
      EXPECT_EQ(mDialogs.dialogRequests[0].message, "Update verfügbar");
      EXPECT_TRUE(mDialogs.messages.empty());
      EXPECT_TRUE(window->isVisible());
    } else {
      EXPECT_EQ(mDialogs.messages, std::vector<std::string>{c.message});
      EXPECT_EQ(mDialogs.messageIcons, std::vector<DialogIcon>{DialogIcon::Note});
      EXPECT_TRUE(mDialogs.dialogRequests.empty());
      // Either outcome counts as closed: the window was deleted (null pointer) or it was only
      // hidden.
      EXPECT_TRUE(window.isNull() || window->isHidden()) << "the About window closes";
    }
    // The icons are cleared here, after the checks, so the next case compares only its own icon.
    mDialogs.messageIcons.clear();
    // The next case's check then opens a fresh About window.
    closeAllWindows();
  }
}

// The explanation joins the name, "Version: " with the date, a blank line and the description,
// each separated by a newline.
TEST_F(SelfUpdateTest, OfferExplainsInFourLines) {
  index().Set("name47", "Velmar Install");
  index().Set("version47", "01.02.2017");
  index().Set("description47", "Schneller und sicherer.");
  mDialogs.dialogAnswers.push_back(DialogButton::Cancel);
  QPointer<AboutWindow> window = check();

  ASSERT_EQ(mDialogs.dialogRequests.size(), 1u);
  const MessageDialogRequest& offer = mDialogs.dialogRequests[0];
  EXPECT_EQ(offer.explanation, "Velmar Install\nVersion: 01.02.2017\n\nSchneller und sicherer.");
  EXPECT_EQ(offer.actionCaption, "Update laden");
  EXPECT_EQ(offer.cancelCaption, "Abbruch");
  EXPECT_EQ(mDialogs.dialogParents[0], window.data());
  // Choosing Abbruch ends the flow before any folder is asked for.
  EXPECT_TRUE(mDialogs.folderRequests.empty()) << "Abbruch asks nothing more";
}

// Only one folder answer is queued, yet both runs download. The first run asks for the folder and
// stores it in Module1::DownloadPfad, and the second run reuses it without asking.
TEST_F(SelfUpdateTest, WithoutADownloadsPathAFolderIsAskedOncePerRun) {
  ASSERT_TRUE(Module1::DownloadPfad.empty());
  const std::string chosen = makeFolder("chosen");
  mDialogs.folderAnswers.push_back(FolderItem::FromAbsolutePath(chosen));

  struct Run {
    PlatformVariant variant;
    const char* archive;
  };
  // The platform variant decides the archive name, and each is fetched from the same demo server.
  const Run runs[] = {{PlatformVariant::Mac, "Velmar-InstallMac.zip"}, {PlatformVariant::Windows, "Velmar-Install.zip"}};
  for (const Run& run : runs) {
    SCOPED_TRACE(run.archive);
    mDialogs.messages.clear();
    mDialogs.dialogAnswers.push_back(DialogButton::Action);
    cAutoUpdate updater(run.variant);
    updater.CheckVersion2(nullptr);
    // The ASSERT ends the test if the download never stops within waitUntil's limit.
    ASSERT_TRUE(waitUntil([&] { return !updater.IsDownloading(); }));

    EXPECT_EQ(updater.SaveItem.AbsolutePath(), chosen + "/" + run.archive);
    EXPECT_EQ(contents(chosen + "/" + run.archive), mServer->archiveBytes(run.archive));
    EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Download erfolgreich."});
    // An empty progress title means that no progress window remains.
    EXPECT_EQ(progressTitle(), QString()) << "closed";
  }
  ASSERT_EQ(mDialogs.folderRequests.size(), 1u);
  EXPECT_EQ(mDialogs.folderRequests[0].actionCaption, "Auswählen");
  EXPECT_EQ(Module1::DownloadPfad, chosen);
}

}  // namespace
}  // namespace velmar::test
