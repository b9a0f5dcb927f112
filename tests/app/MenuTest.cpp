// Tests of the menu bar: its items, captions and shortcuts, the application's commands, the edit items.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "app/App.h"
#include "app/Menu.h"

namespace velmar::test {
namespace {

// Expected state of one menu entry: object name, caption ("-" means a separator, whose text is not
// compared), shortcut ("" means none) and the Qt menu role.
struct ItemCase {
  const char* name;
  const char* caption;
  const char* shortcut;
  QAction::MenuRole role;
};

// The count is asserted first so that indexing by position below stays in range; every entry is
// then checked in order.
void expectItems(const QMenu* menu, const std::vector<ItemCase>& expected) {
  QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ItemCase& item = expected[i];
    SCOPED_TRACE(item.name);
    QAction* action = actions[static_cast<qsizetype>(i)];
    EXPECT_EQ(action->objectName().toStdString(), item.name);
    if (QString(item.caption) == "-") {
      EXPECT_TRUE(action->isSeparator());
    } else {
      EXPECT_EQ(action->text().toStdString(), item.caption);
    }
    EXPECT_EQ(action->shortcut(), QKeySequence(item.shortcut));
    EXPECT_EQ(action->menuRole(), item.role);
  }
}

// The File menu comes first although its object name is UntitledMenu2, and the Edit menu is
// UntitledMenu0: object names do not follow menu order. The about entry with AboutRole lives in
// the Edit menu.
TEST(MenuTest, HasBothMenusWithEveryItemCaptionAndShortcut) {
  Menu menu;

  QList<QAction*> menus = menu.actions();
  ASSERT_EQ(menus.size(), 2);
  QMenu* file = menus[0]->menu();
  QMenu* edit = menus[1]->menu();
  EXPECT_EQ(file->objectName(), "UntitledMenu2");
  EXPECT_EQ(file->title(), "File");
  EXPECT_EQ(edit->objectName(), "UntitledMenu0");
  EXPECT_EQ(edit->title(), "Edit");
  expectItems(file, {
                        {"Ueber", "Über 'Velmar Install'", "", QAction::NoRole},
                        {"Updates", "zu den Updates", "", QAction::NoRole},
                        {"UntitledMenu3", "-", "", QAction::NoRole},
                        {"FileQuit", "Ende", "Ctrl+Q", QAction::QuitRole},
                    });
  expectItems(edit, {
                        {"EditUndo", "Undo", "Ctrl+Z", QAction::NoRole},
                        {"UntitledMenu1", "-", "", QAction::NoRole},
                        {"EditCut", "Cut", "Ctrl+X", QAction::NoRole},
                        {"EditCopy", "Copy", "Ctrl+C", QAction::NoRole},
                        {"EditPaste", "Paste", "Ctrl+V", QAction::NoRole},
                        {"EditClear", "Clear", "", QAction::NoRole},
                        {"AppleAbout", "About...", "", QAction::AboutRole},
                    });
}

// Of Ueber and AppleAbout exactly one reaches the about hook, and both Updates triggers reach the
// main-window hook.
TEST(MenuTest, AppBindsTheThreeCommandsAndEnablesItsItems) {
  App app;
  int about = 0;
  int main = 0;
  app.setAboutWindowHook([&] { ++about; });
  app.setMainWindowHook([&] { ++main; });
  QWidget window;
  Menu* menu = app.createMenuBar(&window);

  menu->item("Ueber")->trigger();
  menu->item("Updates")->trigger();
  menu->item("Updates")->trigger();
  menu->item("AppleAbout")->trigger();
  EXPECT_EQ(about, 1);
  EXPECT_EQ(main, 2);

  menu->item("Ueber")->setEnabled(false);
  menu->item("Updates")->setEnabled(false);
  // Showing the Edit menu is what re-enables the two File items that were disabled by hand.
  emit menu->findChild<QMenu*>("UntitledMenu0")->aboutToShow();
  EXPECT_TRUE(menu->item("Ueber")->isEnabled());
  EXPECT_TRUE(menu->item("Updates")->isEnabled());

  // "Ende" leaves the event loop at once; the guard ends a loop that it failed to stop.
  QTimer guard;
  guard.setSingleShot(true);
  // Exit code 7 makes a loop that FileQuit failed to stop end with a failed expectation instead of
  // hanging.
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  guard.start(5000);
  // Deferred by a zero timer so the trigger runs inside exec's loop, which is the loop it has to
  // leave.
  QTimer::singleShot(0, menu, [menu] { menu->item("FileQuit")->trigger(); });
  // FileQuit must leave the loop with exit code 0.
  EXPECT_EQ(QApplication::exec(), 0);
}

TEST(MenuTest, EditItemsServeTheTextControlWithTheFocus) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  Menu* menu = new Menu(&window);
  layout->setMenuBar(menu);
  auto* edit = new QLineEdit("Hallo Welt");
  layout->addWidget(edit);
  window.show();
  // The window has to be active for focus to reach the line edit, which is what enables the edit
  // items.
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QMenu* editMenu = menu->findChild<QMenu*>("UntitledMenu0");

  window.setFocus();
  emit editMenu->aboutToShow();
  EXPECT_FALSE(menu->item("EditCut")->isEnabled()) << "no text control has the focus";

  edit->setFocus();
  emit editMenu->aboutToShow();
  ASSERT_TRUE(menu->item("EditCut")->isEnabled());
  edit->selectAll();
  // Cut empties the field and puts "Hallo Welt" on the clipboard; two pastes double it, and one
  // undo takes back the second paste only.
  menu->item("EditCut")->trigger();
  EXPECT_EQ(edit->text(), "");
  menu->item("EditPaste")->trigger();
  menu->item("EditPaste")->trigger();
  EXPECT_EQ(edit->text(), "Hallo WeltHallo Welt");
  menu->item("EditUndo")->trigger();
  EXPECT_EQ(edit->text(), "Hallo Welt");
  // Selects "Hallo " (six characters); Clear removes the selection and leaves "Welt".
  edit->setSelection(0, 6);
  menu->item("EditClear")->trigger();
  EXPECT_EQ(edit->text(), "Welt");
}

}  // namespace
}  // namespace velmar::test
