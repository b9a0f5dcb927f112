#include <QPlainTextEdit>

#include "app/App.h"
#include "app/Menu.h"
#include "mainwindow/Window1TestSupport.h"

namespace velmar::test {
namespace {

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
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Window1::existing(), nullptr);
  app._Updates_Action();
  Window1* second = Window1::existing();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->findChild<QPlainTextEdit*>("PfadDownload")->toPlainText().toStdString(), mApp + "/Downloads");
  delete second;
}

}  // namespace
}  // namespace velmar::test
