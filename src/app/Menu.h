#pragma once

#include <QMenuBar>

namespace velmar {

// The menu bar: "File" with the About window, the main window and quit, and
// "Edit" with the text commands. Every menu and item carries its name as
// objectName; the application binds the handlers (App::createMenuBar).
class Menu : public QMenuBar {
  Q_OBJECT

 public:
  explicit Menu(QWidget* parent = nullptr);

  // The item or separator of that name; nullptr when there is none.
  QAction* item(const QString& name) const;

 private:
  void Untitled1();
  void Untitled2();
  void enableEditItems();
};

}  // namespace velmar
