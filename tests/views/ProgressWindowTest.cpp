// Tests of the progress window: input held back from other windows, the bytes shown, Escape and close as cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "views/ProgressWindow.h"

namespace velmar::test {
namespace {

class ProgressWindowTest : public ::testing::Test {
 protected:
  void TearDown() override { ProgressWindow::setShowDelay(ProgressWindow::kShowDelay); }
};

// Before it appears the window is not modal to Qt yet; it still holds the
// user's input back from the others, so no handler runs in the middle of the work.
TEST_F(ProgressWindowTest, InputToOtherWindowsIsHeldBackWhileItExists) {
  QPushButton other(QStringLiteral("other"));
  other.show();
  int clicks = 0;
  QObject::connect(&other, &QPushButton::clicked, [&clicks] { ++clicks; });
  {
    ProgressWindow window(nullptr, "Extrahieren", "wird extrahiert", 100);
    ASSERT_FALSE(window.isVisible());
    QTest::mouseClick(&other, Qt::LeftButton);
    QTest::keyClick(&other, Qt::Key_Space);
    EXPECT_FALSE(other.close());
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(other.isVisible());

    QTest::mouseClick(window.findChild<QPushButton*>("Abbruch"), Qt::LeftButton);
    EXPECT_TRUE(window.cancelled());
  }
  QTest::mouseClick(&other, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ProgressWindowTest, ShowsTheBytesAndTakesEscapeOrCloseAsCancel) {
  ProgressWindow::setShowDelay(std::chrono::milliseconds(0));
  ProgressWindow window(nullptr, "Installieren", "wird kopiert", 2000);
  window.setDone(500);
  EXPECT_FALSE(window.isVisible());
  QCoreApplication::processEvents();
  ASSERT_TRUE(window.isVisible());
  EXPECT_TRUE(window.isModal());
  EXPECT_EQ(window.windowTitle(), "Installieren");
  EXPECT_EQ(window.findChild<QLabel*>("ProgressAction")->text(), "wird kopiert");
  EXPECT_EQ(window.findChild<QLabel*>("ProgressBytes")->text(),
            QStringLiteral("%1 von %2 Bytes").arg(QLocale().toString(500), QLocale().toString(2000)));
  EXPECT_EQ(window.findChild<QPushButton*>("Abbruch")->text(), "Abbruch");

  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_TRUE(window.cancelled());
  // The window stays until the work has stopped and drops it.
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace velmar::test
