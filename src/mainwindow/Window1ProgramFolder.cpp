// The main window's program folder: choosing it, storing a typed path and showing it in "Ordnerstruktur".
#include <QLineEdit>

#include "app/Module1.h"
#include "mainwindow/ProgramCatalogue.h"
#include "mainwindow/PathField.h"
#include "mainwindow/Window1.h"
#include "platform/TextCompare.h"
#include "platform/qt/Dialogs.h"
#include "views/Window11.h"

namespace velmar {
namespace {

// Button caption of the folder dialog.
constexpr const char* kChooseAction = "Auswählen";
constexpr const char* kChooseProgram = "Bitte ein Programm wählen.";

}  // namespace

// Cancelling returns path unchanged. A chosen folder whose name matches name, ignoring case, is
// taken as it is. Otherwise a subfolder of that name is used and created if absent; for example,
// choosing "/Apps" for "X" gives "/Apps/X". path is updated in place as well as returned.
std::string Window1::OrdnerProgramm(const std::string& name, std::string& path) {
  const std::string title = "Wählen Sie den Ordner " + name + " ";
  const FolderItem chosen = Dialogs::current().chooseFolder(title, kChooseAction, FolderItem::FromAbsolutePath(path));
  if (chosen.IsNull()) return path;
  if (EqualsIgnoringCase(chosen.Name(), name)) {
    path = chosen.AbsolutePath();
    return path;
  }
  FolderItem inside = chosen.Child(name);
  if (!inside.Exists()) inside.CreateAsFolder();
  path = inside.AbsolutePath();
  return path;
}

void Window1::ProgrammWahl_Action() {
  const int selected = selectedProgram();
  // None set: the last choice counts (the first program right after start).
  if (selected != ProgramCatalogue::kNoneSelected) Module1::wahl = selected;
  if (const CatalogueEntry* entry = ProgramCatalogue::byIndex(Module1::wahl)) {
    // *entry->folder is passed as path, so the catalogue's folder string itself takes the chosen
    // path before the preferences are saved.
    PfadProgramm->setPlainText(QString::fromStdString(OrdnerProgramm(entry->downloadName, *entry->folder)));
  }
  const FolderItem shown = FolderItem::FromAbsolutePath(PfadProgramm->path().toStdString());
  // The name field changes only when the shown path exists.
  if (shown.Exists()) ProgrOrdnerName->setText(QString::fromStdString(shown.Name()));
  Module1::prefspeichern();
}

// The typed path is stored unchecked.
void Window1::ProgrammWahl2_Action() {
  // Unlike ProgrammWahl_Action, this does not fall back on the last choice; a typed path needs a
  // checked program.
  const int selected = selectedProgram();
  if (selected == ProgramCatalogue::kNoneSelected) {
    tell(kChooseProgram);
    return;
  }
  Module1::wahl = selected;
  // The typed text replaces the catalogue's folder string for that program.
  if (const CatalogueEntry* entry = ProgramCatalogue::byIndex(Module1::wahl)) {
    *entry->folder = PfadProgramm->path().toStdString();
  }
  Module1::prefspeichern();
}

// A path that does not exist does nothing. Module1::showitem is set to the program folder's parent
// before Window11 opens. Qt::UniqueConnection keeps repeated clicks from connecting folderChosen
// to ShowProgramFolder more than once.
void Window1::PushButton3_Action() {
  FolderItem program(PfadProgramm->path().toStdString());
  if (!program.Exists()) return;
  Module1::showitem = program.Parent();
  connect(Window11::open(), &Window11::folderChosen, this, &Window1::ShowProgramFolder, Qt::UniqueConnection);
}

void Window1::ShowProgramFolder(const FolderItem& folder) {
  PfadProgramm->setPlainText(QString::fromStdString(folder.AbsolutePath()));
  ProgrOrdnerName->setText(QString::fromStdString(folder.Name()));
}

}  // namespace velmar
