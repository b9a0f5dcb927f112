// The step "laden" and the main window's Downloads folder: choosing it, storing a typed path, listing it.
#include <memory>

#include "app/Module1.h"
#include "mainwindow/PathField.h"
#include "mainwindow/ProgramCatalogue.h"
#include "mainwindow/Window1.h"
#include "update/cAutoUpdate.h"
#include "views/DirViewList.h"
#include "zip/ZipArchive.h"

namespace velmar {

void Window1::DownloadOstu1_Action() {
  auto updater = std::make_unique<cAutoUpdate>(mVariant);
  ProgrSelected();
  if (mVariant == PlatformVariant::Mac) Module1::downloadName = ProgramCatalogue::withMacSuffix(Module1::downloadName);
  // The archive may be replaced: nothing keeps it open, and the list shows it again once the download lists it.
  closeZipFile();
  updater->CheckVersion(this, Module1::downloadName + ".zip", url, descript);
  DirView1->scanDir(Module1::downfolder);
  cAutoUpdate::KeepWhileDownloading(std::move(updater));
}

void Window1::DownloadWahl_Action() {
  PfadDownload->setPlainText(QString::fromStdString(Module1::Ordnerdownload()));
  Module1::prefspeichern();
  DirView1->scanDir(Module1::downfolder);
}

// The typed path is stored unchecked; downfolder changes only at the next start.
void Window1::DownloadWahl2_Action() {
  Module1::DownloadPfad = PfadDownload->path().toStdString();
  Module1::prefspeichern();
}

void Window1::archiveDownloaded() {
  DirView1->scanDir(Module1::downfolder);
  ZIPDaten();
}

}  // namespace velmar
