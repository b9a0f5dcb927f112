#include <QPlainTextEdit>

#include "app/Module1.h"
#include "mainwindow/Window1.h"

namespace velmar {

void Window1::DownloadWahl_Action() {
  PfadDownload->setPlainText(QString::fromStdString(Module1::Ordnerdownload()));
  Module1::prefspeichern();
}

// The typed path is stored unchecked; downfolder changes only at the next start.
void Window1::DownloadWahl2_Action() {
  Module1::DownloadPfad = PfadDownload->toPlainText().toStdString();
  Module1::prefspeichern();
}

}  // namespace velmar
