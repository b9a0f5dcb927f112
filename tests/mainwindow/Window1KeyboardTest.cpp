// Tests of the main window's keyboard use: the Tab order, the path fields, Space on the info icon.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "mainwindow/Window1TestSupport.h"
#include "views/Preview1.h"

namespace velmar::test {
namespace {

class Window1KeyboardTest : public Window1Test {
 protected:
  // The window is activated and the test waits for that, as focusWidget and key clicks depend on
  // an active window.
  Window1& shownWindow() {
    Window1& window = makeWindow();
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    return window;
  }

  // "(none)" makes a lost focus readable in a mismatch report.
  static std::string focusName() {
    QWidget* focused = QApplication::focusWidget();
    return focused != nullptr ? focused->objectName().toStdString() : "(none)";
  }
};

TEST_F(Window1KeyboardTest, TabFollowsTheStepsAndEndsAtTheExitButton) {
  Window1& window = shownWindow();
  Prgr(window, 0)->setFocus();
  // There are 18 entries. The first is the starting focus, so 17 Tab presses are made, and the
  // last one wraps back to Prgr.
  const std::vector<std::string> expected = {
      "Prgr",          "DownloadOstu1",   "Entpacken",    "Installiere",   "PfadDownload", "DownloadWahl",
      "DownloadWahl2", "ProgrOrdnerName", "PfadProgramm", "ProgrammWahl",  "ProgrammWahl2", "PushButton3",
      "DirView1",      "theList",         "Installiere1", "InfoKomp1",     "AusgangWin",   "Prgr",
  };
  std::vector<std::string> visited = {focusName()};
  for (std::size_t i = 1; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited.push_back(focusName());
  }
  EXPECT_EQ(visited, expected);

  // From Prgr, Shift+Tab wraps back to the last stop in the chain.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(focusName(), "AusgangWin") << "Shift+Tab goes back";
}

TEST_F(Window1KeyboardTest, PathFieldsPassTabOnAndKeepOnePath) {
  Window1& window = shownWindow();
  // Each path field is paired with the button that Tab must reach from it.
  const struct {
    const char* field;
    const char* next;
  } cases[] = {{"PfadDownload", "DownloadWahl"}, {"PfadProgramm", "ProgrammWahl"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    auto* field = control<QPlainTextEdit>(window, c.field);
    field->setPlainText("/Users/lehrer/Downloads");
    field->setFocus();
    field->moveCursor(QTextCursor::End);

    // Neither Return nor Tab may insert a character. Tab moves on instead of typing a tab, and the
    // text is checked unchanged afterwards.
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Tab);

    EXPECT_EQ(focusName(), c.next);
    EXPECT_EQ(field->toPlainText(), "/Users/lehrer/Downloads");

    // A pasted path brings its line end along; it is dropped.
    QGuiApplication::clipboard()->setText("/Volumes/Schule\t/Downloads\r\n");
    field->clear();
    field->paste();
    EXPECT_EQ(field->toPlainText(), "/Volumes/Schule/Downloads");
  }
}

TEST_F(Window1KeyboardTest, StoredPathsCarryNoTabOrLineBreak) {
  Window1& window = makeWindow();
  Module1::loadPrefs();
  std::string downloads = makeFolder("Ablage/Downloads");
  // Text put in by other means than typing, with what a typed path must never carry.
  control<QPlainTextEdit>(window, "PfadDownload")->setPlainText(QString::fromStdString(downloads + "\t\n"));
  control<QPushButton>(window, "DownloadWahl2")->click();

  EXPECT_EQ(Module1::DownloadPfad, downloads);
  EXPECT_EQ(prefs().substr(0, prefs().find('\n')), "#Download " + downloads);
}

TEST_F(Window1KeyboardTest, SpaceOnTheInfoIconShowsTheText) {
  Window1& window = shownWindow();
  auto* icon = control<QLabel>(window, "InfoKomp1");
  icon->setFocus();
  ASSERT_EQ(focusName(), "InfoKomp1");

  QTest::keyClick(icon, Qt::Key_Space);

  Preview1* preview = nullptr;
  for (QWidget* each : QApplication::topLevelWidgets()) {
    // Only a visible Preview1 counts, so a hidden one left elsewhere is not mistaken for the text
    // window.
    if (auto* found = qobject_cast<Preview1*>(each); found != nullptr && found->isVisible()) preview = found;
  }
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->windowTitle(), "Info Update / Download");
  delete preview;
}

}  // namespace
}  // namespace velmar::test
