// "übertragen": an extra item of the extracted folder into the program folder, by hand.
#include <QTreeWidgetItemIterator>

#include "app/Module1.h"
#include "mainwindow/ProgramCatalogue.h"
#include "mainwindow/PathField.h"
#include "mainwindow/Window1.h"
#include "platform/Yield.h"
#include "views/DirViewList.h"

namespace velmar {
namespace {

// Messages shown through tell.
constexpr const char* kChooseProgramFolder = "Bitte den Pfad zum Programmordner wählen.";
constexpr const char* kCopied = " erfolgreich kopiert.";
constexpr const char* kCopyFailed = "Kopierfehler";
constexpr const char* kTransferTitle = "Übertragen";

// Folder rows of some lists end in a separator.
void dropTrailingSeparator(std::string& name) {
  // Removes one trailing '/' or ':'; for example, "X Libs/" becomes "X Libs".
  if (!name.empty() && (name.back() == '/' || name.back() == ':')) name.pop_back();
}

}  // namespace

void Window1::Installiere1_Action() {
  if (PfadProgramm->path().isEmpty()) {
    tell(kChooseProgramFolder);
    return;
  }
  ProgrSelected();
  // QTreeWidgetItemIterator visits every row, children included. Each selected row is installed by
  // the text of its first column.
  for (QTreeWidgetItemIterator row(DirView1); *row; ++row) {
    if ((*row)->isSelected()) install1((*row)->text(0).toStdString());
    Yield();
  }
}

// name is taken by value because it is trimmed here. The method returns silently when no program
// is checked or the item is not directly inside the extracted folder.
void Window1::install1(std::string name) {
  const int selected = selectedProgram();
  if (selected == ProgramCatalogue::kNoneSelected) return;
  Module1::wahl = selected;
  const CatalogueEntry* entry = ProgramCatalogue::byIndex(Module1::wahl);
  dropTrailingSeparator(name);
  extendDownloadName();
  // Only an item directly inside the extracted folder.
  const FolderItem source = Module1::downfolder.TrueChild(Module1::downloadName).TrueChild(name);
  if (!source.Exists()) return;

  const FolderItem programFolder = FolderItem::FromAbsolutePath(*entry->folder);
  // The program folder must already exist as a folder; unlike install, this never creates it. The
  // && skips replaceItems when it does not.
  const bool ok =
      programFolder.IsFolder() && replaceItems(programFolder, {source}, QString::fromUtf8(kTransferTitle),
                                               QString::fromStdString(name + " wird in den Programmordner kopiert."));
  tell(ok ? name + kCopied : kCopyFailed);
}

}  // namespace velmar
