// Tests of "Ordnerstruktur": opening around showitem, double-clicks, closing and resizing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>

#include "app/AppTestSupport.h"
#include "views/DirViewList.h"
#include "views/Window11.h"

namespace velmar::test {
namespace {

// Programme/{Velmar/, liesmich.txt}, with showitem on the current program folder.
class Window11Test : public AppShellTest {
 protected:
  // Sets showitem before Window11::open, because the window roots its tree at the folder around
  // it, here Programme.
  void SetUp() override {
    AppShellTest::SetUp();
    makeFolder("Programme/Velmar");
    makeFile("Programme/liesmich.txt");
    Module1::showitem = FolderItem(path("Programme/Velmar"));
    mWindow = Window11::open();
    // Every folderChosen emission appends the folder's absolute path, so tests can check both what
    // was chosen and that nothing was.
    QObject::connect(mWindow, &Window11::folderChosen,
                     [this](const FolderItem& folder) { mChosen.push_back(folder.AbsolutePath()); });
    mList = mWindow->findChild<DirViewList*>("DirView1");
    ASSERT_NE(mList, nullptr);
    // The mouse events in doubleClick need the window on screen with its rows laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow));
  }

  void TearDown() override {
    if (mWindow) mWindow->close();
    // Closing only schedules deletion; flushing deferred deletes destroys the window before the
    // base fixture tears down and nulls the QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppShellTest::TearDown();
  }

  // Finds the single root's child whose first column equals name, expanding the root so that row
  // has a visible rectangle. It then clicks once and double-clicks at the row's centre, and fails
  // the test when no child matches.
  void doubleClick(const char* name) {
    QTreeWidgetItem* root = mList->topLevelItem(0);
    root->setExpanded(true);
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
      if (root->child(i)->text(0) == name) row = root->child(i);
    ASSERT_NE(row, nullptr) << name;
    QPoint centre = mList->visualItemRect(row).center();
    QTest::mouseClick(mList->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(mList->viewport(), Qt::LeftButton, {}, centre);
  }

  // Turns null once the window is deleted, so TearDown skips closing a window that is already
  // gone.
  QPointer<Window11> mWindow;
  DirViewList* mList = nullptr;
  std::vector<std::string> mChosen;
};

TEST_F(Window11Test, OpensOnTheFolderAroundShowitem) {
  EXPECT_EQ(mWindow->windowTitle(), "Ordnerstruktur");
  EXPECT_EQ(mWindow->findChild<QLabel*>("Label1")->text(), "Auswahl durch Doppelklick");
  EXPECT_EQ(mList->columnCount(), 2);
  EXPECT_EQ(mList->headerItem()->text(0), "Name");
  EXPECT_EQ(mList->headerItem()->text(1), "Größe");
  ASSERT_EQ(mList->topLevelItemCount(), 1);
  EXPECT_EQ(DirViewList::itemOf(mList->topLevelItem(0)).AbsolutePath(), path("Programme"));
  EXPECT_FALSE(mList->topLevelItem(0)->isExpanded());
  // While the window is open, open hands back the same instance instead of making a second one.
  EXPECT_EQ(Window11::open(), mWindow.data());
}

TEST_F(Window11Test, DoubleClickingAFileAsksForAFolderAndStaysOpen) {
  doubleClick("liesmich.txt");

  EXPECT_EQ(mDialogs.messages, (std::vector<std::string>{"Bitte einen Ordner für das Programm wählen."}));
  EXPECT_TRUE(mChosen.empty());
  EXPECT_TRUE(mWindow->isVisible());
}

TEST_F(Window11Test, DoubleClickingAFolderHandsItOnAndCloses) {
  doubleClick("Velmar");

  EXPECT_EQ(mChosen, (std::vector<std::string>{path("Programme/Velmar")}));
  EXPECT_TRUE(mDialogs.messages.empty());
  EXPECT_FALSE(mWindow->isVisible());
  // The next opening reads the folder around showitem again.
  Module1::showitem = FolderItem(path("Programme/liesmich.txt"));
  // The window closed after the choice, so this open builds a new window.
  Window11* again = Window11::open();
  EXPECT_NE(again, mWindow.data());
  again->close();
}

TEST_F(Window11Test, CloseButtonChoosesNothing) {
  QTest::mouseClick(mWindow->findChild<QPushButton*>("PushButton1"), Qt::LeftButton);

  EXPECT_FALSE(mWindow->isVisible());
  EXPECT_TRUE(mChosen.empty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The close button's deletion is deferred; only after the flush does the pointer read null.
  EXPECT_TRUE(mWindow.isNull());
}

TEST_F(Window11Test, ResizingKeepsTheTreeOnAllEdgesAndTheRestOnTheBottom) {
  mWindow->resize(508, 455);

  // At 508 by 455 the tree keeps 5 pixels left, top and right (5 + 498 + 5 = 508) and 40 at the
  // bottom (5 + 410 + 40 = 455). The label and button sit 32 and 31 pixels above the bottom edge.
  EXPECT_EQ(mList->geometry(), QRect(5, 5, 498, 410));
  EXPECT_EQ(mWindow->findChild<QLabel*>("Label1")->geometry(), QRect(22, 423, 230, 20));
  EXPECT_EQ(mWindow->findChild<QPushButton*>("PushButton1")->geometry(), QRect(286, 424, 95, 20));
}

}  // namespace
}  // namespace velmar::test
