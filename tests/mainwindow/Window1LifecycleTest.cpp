// Tests of opening the main window again after closing it, and of telling each write protection once at start.
#include <QPlainTextEdit>

#include "app/App.h"
#include "app/Menu.h"
#include "mainwindow/Window1TestSupport.h"

namespace velmar::test {
namespace {

// Drives the application shell the way a user would. The hook given to setMainWindowHook makes
// each "Updates" command call Window1::showMainWindow, and Window1::existing returns the live main
// window or null. The first test opens, reopens, closes and opens again. The second runs the whole
// start-up against locked folders and counts the write-protection messages that the scripted
// dialogs collect.
TEST_F(Window1Test, UpdatesCommandOpensOneMainWindowAndANewOneAfterClosing) {
  App app;
  app.setMainWindowHook([] { Window1::showMainWindow(); });
  ASSERT_EQ(Window1::existing(), nullptr);

  app._Updates_Action();
  Window1* first = Window1::existing();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_NE(first->findChild<Menu*>(), nullptr);
  EXPECT_EQ(first->findChild<QPlainTextEdit*>("PfadDownload")->toPlainText().toStdString(), mApp + "/Downloads")
      << "opening loaded the settings";
  app._Updates_Action();
  EXPECT_EQ(Window1::existing(), first);

  first->close();
  // Closing leads to a deferred deletion; flushing the posted deferred-delete events destroys the
  // window, so existing() is null before the next command.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Window1::existing(), nullptr);
  app._Updates_Action();
  Window1* second = Window1::existing();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->findChild<QPlainTextEdit*>("PfadDownload")->toPlainText().toStdString(), mApp + "/Downloads");
  // This window was made by the command rather than by makeWindow, so the fixture does not hold it
  // and the test deletes it itself.
  delete second;
}

// Start-up loads the settings twice; each load would tell the write protection.
TEST_F(Window1Test, StartUpTellsEachWriteProtectionOnce) {
  const struct {
    const char* name;
    bool appFolderLocked;
    std::vector<std::string> expected;
  } cases[] = {
      {"Downloads locked", false, {kDownloadsProtected}},
      {"Downloads and application folder locked", true, {kDownloadsProtected, kProgramFolderProtected}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string app = makeFolder(c.name);
    // The Downloads folder is locked in both cases. The application folder is locked only in the
    // second case, which adds its message after the Downloads one.
    lock(makeFolder(std::string(c.name) + "/Downloads"));
    if (c.appFolderLocked) lock(app);
    AppFolder::set(app);
    Module1::initGlobals();
    // Messages from setting up the case are dropped, so only those told during start-up are
    // compared.
    mDialogs.messages.clear();
    App shell;
    shell.setMainWindowHook([] { Window1::showMainWindow(); });

    shell.startUp();

    ASSERT_NE(Window1::existing(), nullptr);
    EXPECT_EQ(mDialogs.messages, c.expected);
    // After the start a message is told again.
    Module1::loadPrefs();
    // A later load tells exactly one more message, the Downloads one, even when the application
    // folder is locked as well.
    ASSERT_EQ(mDialogs.messages.size(), c.expected.size() + 1);
    EXPECT_EQ(mDialogs.messages.back(), kDownloadsProtected);
    delete Window1::existing();
  }
}

}  // namespace
}  // namespace velmar::test
