// The menu bar: "File" and "Edit" with their named items, the edit commands run on the text control with the focus.
#include "app/Menu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace velmar {
namespace {

struct ItemEntry {
  const char* name;
  const char* caption;   // "-" for a separator
  const char* shortcut;  // Qt's "Ctrl" is Cmd on the Mac
  QAction::MenuRole role;
};

constexpr ItemEntry kFileItems[] = {
    {"Ueber", "Über 'Velmar Install'", "", QAction::NoRole},
    {"Updates", "zu den Updates", "", QAction::NoRole},
    {"UntitledMenu3", "-", "", QAction::NoRole},
    {"FileQuit", "Ende", "Ctrl+Q", QAction::QuitRole},
};

constexpr ItemEntry kEditItems[] = {
    {"EditUndo", "Undo", "Ctrl+Z", QAction::NoRole},
    {"UntitledMenu1", "-", "", QAction::NoRole},
    {"EditCut", "Cut", "Ctrl+X", QAction::NoRole},
    {"EditCopy", "Copy", "Ctrl+C", QAction::NoRole},
    {"EditPaste", "Paste", "Ctrl+V", QAction::NoRole},
    {"EditClear", "Clear", "", QAction::NoRole},
    // Placed in the application menu where the platform has one.
    {"AppleAbout", "About...", "", QAction::AboutRole},
};

// The edit items run the text control with the focus; the slots are those
// that QLineEdit, QTextEdit and QPlainTextEdit share.
struct EditCommand {
  const char* item;
  const char* slot;  // nullptr: sent as the Delete key, which no shared slot covers
};

constexpr EditCommand kEditCommands[] = {
    {"EditUndo", "undo"},   {"EditCut", "cut"},     {"EditCopy", "copy"},
    {"EditPaste", "paste"}, {"EditClear", nullptr},
};

QWidget* textControlWithFocus() {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || focus->metaObject()->indexOfSlot("copy()") < 0) return nullptr;
  return focus;
}

void runEditCommand(const EditCommand& command) {
  QWidget* control = textControlWithFocus();
  if (control == nullptr) return;
  if (command.slot != nullptr) {
    QMetaObject::invokeMethod(control, command.slot);
    return;
  }
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(control, &press);
}

template <std::size_t N>
void addItems(QMenu* menu, const ItemEntry (&entries)[N]) {
  for (const ItemEntry& entry : entries) {
    QAction* action = QString(entry.caption) == "-" ? menu->addSeparator() : menu->addAction(entry.caption);
    action->setObjectName(entry.name);
    action->setShortcut(QKeySequence(entry.shortcut));
    action->setMenuRole(entry.role);
  }
}

}  // namespace

Menu::Menu(QWidget* parent) : QMenuBar(parent) {
  Untitled1();
  Untitled2();
}

QAction* Menu::item(const QString& name) const { return findChild<QAction*>(name); }

void Menu::Untitled1() {
  QMenu* menu = addMenu("File");
  menu->setObjectName("UntitledMenu2");
  addItems(menu, kFileItems);
}

void Menu::Untitled2() {
  QMenu* menu = addMenu("Edit");
  menu->setObjectName("UntitledMenu0");
  addItems(menu, kEditItems);
  for (const EditCommand& command : kEditCommands) {
    connect(item(command.item), &QAction::triggered, this, [&command] { runEditCommand(command); });
  }
  connect(menu, &QMenu::aboutToShow, this, &Menu::enableEditItems);
  enableEditItems();
}

void Menu::enableEditItems() {
  bool textControl = textControlWithFocus() != nullptr;
  for (const EditCommand& command : kEditCommands) item(command.item)->setEnabled(textControl);
}

}  // namespace velmar
