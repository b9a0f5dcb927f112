#include "views/Window11.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Module1.h"
#include "platform/qt/Dialogs.h"
#include "views/DirViewList.h"
#include "views/SingleWindow.h"

namespace velmar {

Window11* Window11::open() {
  static QPointer<Window11> window;
  return showSingleWindow(window);
}

Window11::Window11(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("Window11");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Ordnerstruktur");
  setMinimumSize(64, 64);
  resize(408, 395);

  mDirView1 = new DirViewList(this);
  mDirView1->setObjectName("DirView1");
  mDirView1->setColumnCount(2);
  mDirView1->displayFinderIcons = true;
  QFont listFont = mDirView1->font();
  listFont.setPointSize(10);
  mDirView1->setFont(listFont);

  mLabel1 = new QLabel("Auswahl durch Doppelklick", this);
  mLabel1->setObjectName("Label1");
  QFont bold = mLabel1->font();
  bold.setBold(true);
  mLabel1->setFont(bold);
  mLabel1->setStyleSheet("color: #D2060B");

  mPushButton1 = new QPushButton("Schließen", this);
  mPushButton1->setObjectName("PushButton1");
  connect(mPushButton1, &QPushButton::clicked, this, &QWidget::close);

  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(17, 0, 22, 0);
  bottom->addWidget(mLabel1);
  bottom->addStretch();
  bottom->addWidget(mPushButton1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 8);
  layout->addWidget(mDirView1, 1);
  layout->addLayout(bottom);

  connect(mDirView1, &DirViewList::DoubleClick, this, &Window11::DirView1_DoubleClick);
  mDirView1->scanDir(Module1::showitem.Parent());
}

void Window11::DirView1_DoubleClick() {
  FolderItem chosen = Module1::showitem;
  if (!chosen.IsFolder()) {
    Dialogs::current().messageBox("Bitte einen Ordner für das Programm wählen.");
    return;
  }
  emit folderChosen(chosen);
  close();
}

}  // namespace velmar
