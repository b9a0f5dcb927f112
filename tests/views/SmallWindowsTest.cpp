// Tests of the text window and the About window: opening, layout, the maker's address.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QtTest/QTest>

#include "app/AppTestSupport.h"
#include "views/AboutWindow.h"
#include "views/Preview1.h"

namespace velmar::test {
namespace {

class SmallWindowsTest : public AppShellTest {
 protected:
  // Every top-level window is closed, and pending deferred deletes are delivered. Windows deleted
  // later on close are therefore gone before the next test, and each open() creates a new one.
  void TearDown() override {
    for (QWidget* window : QApplication::topLevelWidgets()) window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppShellTest::TearDown();
  }

  // The centred position is the primary screen's top-left plus half the free width and height,
  // with integer division.
  static QPoint centredPosition(const QWidget* window) {
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    return screen.topLeft() + QPoint((screen.width() - window->width()) / 2, (screen.height() - window->height()) / 2);
  }
};

// While the window is open, open() returns the same window, and the kept title proves it. After
// the window is closed, open() builds a different one. The text is editable at 14 points.
TEST_F(SmallWindowsTest, TextWindowOpensOnceCentredWithLargeText) {
  QPointer<Preview1> window = Preview1::open();

  EXPECT_EQ(window->windowTitle(), "Textfeld");
  EXPECT_EQ(window->size(), QSize(672, 546));
  EXPECT_EQ(window->pos(), centredPosition(window));
  QTextEdit* text = window->findChild<QTextEdit*>("TextArea1");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->font().pointSize(), 14);
  EXPECT_FALSE(text->isReadOnly());

  window->setWindowTitle("Info Update / Download");
  EXPECT_EQ(Preview1::open(), window.data());
  EXPECT_EQ(window->windowTitle(), "Info Update / Download");

  window->close();
  EXPECT_NE(Preview1::open(), window.data());
}

// The maker's lines come from build macros. Equal minimum and maximum sizes and no maximize button
// make the window fixed at 415 by 310.
TEST_F(SmallWindowsTest, AboutWindowShowsMakerAndVersion) {
  QPointer<AboutWindow> window = AboutWindow::open();

  struct Text {
    const char* name;
    QString text;
  };
  const Text texts[] = {
      {"StaticText2", "Programmupdates"},
      {"StaticText1", "für das Programm\n'Velmar'\nund zugehörige Programme\nvon\n"},
      {"StaticText3", VELMAR_MAKER_NAME ", " VELMAR_MAKER_TOWN},
      {"StaticText11", "Mail:"},
      {"StaticText10", VELMAR_MAKER_MAIL},
      {"StaticText5", "Version vom "},
      {"StaticText4", "04.11.2016"},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.name);
    auto* label = window->findChild<QLabel*>(t.name);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), t.text);
  }
  auto* check = window->findChild<QPushButton*>("PushButton1");
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->text(), "nach Update suchen");
  EXPECT_EQ(window->windowTitle(), "");
  EXPECT_EQ(window->size(), QSize(415, 310));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(window->pos(), centredPosition(window));
  // A second open() returns the window already shown.
  EXPECT_EQ(AboutWindow::open(), window.data());
}

// Only the address label reacts to a click; the "Mail:" label beside it triggers nothing. The call
// text is "mailto: " followed by the address, and the last check makes sure the address has no
// space of its own.
TEST_F(SmallWindowsTest, ClickingTheAddressWritesToTheMaker) {
  AboutWindow* window = AboutWindow::open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

  QTest::mouseClick(window->findChild<QLabel*>("StaticText10"), Qt::LeftButton);
  QTest::mouseClick(window->findChild<QLabel*>("StaticText11"), Qt::LeftButton);

  EXPECT_EQ(mDialogs.calls, (std::vector<std::string>{"mailto: " VELMAR_MAKER_MAIL}));
  EXPECT_EQ(std::string(VELMAR_MAKER_MAIL).find(' '), std::string::npos);
}

}  // namespace
}  // namespace velmar::test
