#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/Module1.h"
#include "mainwindow/Window1.h"
#include "views/Window11.h"

namespace velmar {

void Window1::PushButton3_Action() {
  FolderItem program(PfadProgramm->toPlainText().toStdString());
  if (!program.Exists()) return;
  Module1::showitem = program.Parent();
  connect(Window11::open(), &Window11::folderChosen, this, &Window1::ShowProgramFolder, Qt::UniqueConnection);
}

void Window1::ShowProgramFolder(const FolderItem& folder) {
  PfadProgramm->setPlainText(QString::fromStdString(folder.AbsolutePath()));
  ProgrOrdnerName->setText(QString::fromStdString(folder.Name()));
}

}  // namespace velmar
