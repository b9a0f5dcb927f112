#pragma once

#include <QWidget>

#include "platform/FolderItem.h"

class QLabel;
class QPushButton;

namespace velmar {

class DirViewList;

// "Ordnerstruktur": the user picks a program folder by double-clicking it in
// the tree of the folder that holds Module1::showitem. The choice is handed
// on through folderChosen, so this window knows nothing of its opener.
class Window11 : public QWidget {
  Q_OBJECT

 public:
  // The one window: created (reading showitem's parent folder) when it is not
  // open, then shown and brought to the front. It deletes itself when closed.
  static Window11* open();

  explicit Window11(QWidget* parent = nullptr);

  // The double-click handler of DirView1, after the list has set showitem.
  void DirView1_DoubleClick();

 signals:
  // A folder was chosen; the window closes right after.
  void folderChosen(const velmar::FolderItem& folder);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // At the positions of the layout table, moved by what the window has grown.
  void placeControls();

  DirViewList* mDirView1;
  QLabel* mLabel1;
  QPushButton* mPushButton1;
};

}  // namespace velmar
