// Tests of the main window's frame, pictures, rectangle and lists.
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>

#include "mainwindow/Window1TestSupport.h"
#include "views/DirViewList.h"

namespace velmar::test {
namespace {

// Checks the main window built by the fixture, from its frame inward. The first test checks that
// it opens at one fixed size, with a minimise and a close box but no maximise box. The second
// checks that its pictures, framed rectangle and lists are in place. Each window comes from
// makeWindow, which the fixture keeps and drops at tear-down. Controls are found by object name
// through control, which also flags a name it cannot find.
TEST_F(Window1Test, IsAFixedWindowOfItsOwnSizeWithoutMaximiseBox) {
  Window1& window = makeWindow();
  window.show();
  EXPECT_EQ(window.windowTitle(), "Updates des Programms 'Velmar'");
  EXPECT_EQ(window.centralWidget()->size(), QSize(968, 560));
  // Equal minimum and maximum sizes keep the window from being resized; the next line checks that
  // it really opened at that one size.
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_EQ(window.size(), window.minimumSize());
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

// The colours and styles of the texts are in the layout table test.
TEST_F(Window1Test, PicturesRectangleAndListsAreSetUp) {
  Window1& window = makeWindow();

  // The rectangle's fill and border, as drawn.
  QImage drawn = window.centralWidget()->grab().toImage();
  // The pixels are read from a grab of the central widget. Masking with 0xffffff drops the alpha
  // byte, so only the RGB value is compared. The point at x 163, five pixels left of the fill
  // point, is expected to lie on the border.
  EXPECT_EQ(drawn.pixel(168, 340) & 0xffffff, 0xffffb5u);
  EXPECT_EQ(drawn.pixel(163, 340) & 0xffffff, 0x000000u);

  QPixmap info = control<QLabel>(window, "InfoKomp1")->pixmap();
  EXPECT_FALSE(info.isNull());
  QPixmap arrow1 = control<QLabel>(window, "ImageWell1")->pixmap();
  EXPECT_FALSE(arrow1.isNull());
  EXPECT_EQ(arrow1.cacheKey(), control<QLabel>(window, "ImageWell2")->pixmap().cacheKey()) << "one picture for both";
  EXPECT_FALSE(control<QToolButton>(window, "AusgangWin")->icon().isNull());

  auto* list = control<QTreeWidget>(window, "theList");
  ASSERT_EQ(list->columnCount(), 4);
  QTreeWidgetItem* headings = list->headerItem();
  EXPECT_EQ(headings->text(0), "Name");
  EXPECT_EQ(headings->text(1), "Größe");
  EXPECT_EQ(headings->text(2), "Datum");
  // The fourth column has an empty heading and zero width, so it takes no room, yet rows can still
  // hold text in it, as the listing tests read.
  EXPECT_EQ(headings->text(3), "");
  EXPECT_EQ(list->columnWidth(1), 70);
  EXPECT_EQ(list->columnWidth(2), 106);
  EXPECT_EQ(list->columnWidth(3), 0);
  EXPECT_TRUE(list->dragEnabled());
  EXPECT_TRUE(control<DirViewList>(window, "DirView1")->displayFinderIcons);
  // isVisibleTo asks whether the scroll bar would show within the window, so the check holds
  // without the window being shown.
  EXPECT_TRUE(control<QPlainTextEdit>(window, "PfadDownload")->verticalScrollBar()->isVisibleTo(&window));
}

}  // namespace
}  // namespace velmar::test
