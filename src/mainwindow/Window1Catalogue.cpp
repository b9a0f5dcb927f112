// The main window's program choice: which radio button is set and what the chosen program brings along.
#include <QLineEdit>
#include <QRadioButton>

#include "app/Module1.h"
#include "mainwindow/PathField.h"
#include "mainwindow/ProgramCatalogue.h"
#include "mainwindow/Window1.h"

namespace velmar {

// Returns the catalogue index of the first checked radio button in kScanOrder, or kNoneSelected
// when none is checked. The Prgr array is indexed by that same catalogue index.
int Window1::selectedProgram() const {
  for (int index : ProgramCatalogue::kScanOrder) {
    if (Prgr[static_cast<std::size_t>(index)]->isChecked()) return index;
  }
  return ProgramCatalogue::kNoneSelected;
}

// Stores the choice in Module1::wahl. For a known entry it also resets downloadName and fills the
// fields. With nothing selected, the earlier downloadName and fields stay as they were. It always
// returns true, so Prgr_Action always goes on to list the archive.
bool Window1::ProgrSelected() {
  Module1::wahl = selectedProgram();
  if (const CatalogueEntry* entry = ProgramCatalogue::byIndex(Module1::wahl)) {
    Module1::downloadName = entry->downloadName;
    ProgSelected(entry->downloadName, *entry->folder, entry->number, entry->macKey, entry->windowsKey);
  }
  return true;
}

void Window1::ProgSelected(const std::string& name, const std::string& /*path*/, const std::string& number,
                           const std::string& macKey, const std::string& windowsKey) {
  ProgrOrdnerName->setText(QString::fromStdString(name));
  if (const CatalogueEntry* entry = ProgramCatalogue::byDownloadName(name)) {
    PfadProgramm->setPlainText(QString::fromStdString(*entry->folder));
  }
  descript = number;
  // descript gets the entry's number and url gets the key matching the window's variant;
  // DownloadOstu1_Action hands both to CheckVersion.
  url = mVariant == PlatformVariant::Mac ? macKey : windowsKey;
}

void Window1::extendDownloadName() {
  // Only the Mac variant changes the name; callers run ProgrSelected first so that it starts from
  // the catalogue name.
  if (mVariant == PlatformVariant::Mac) Module1::downloadName = ProgramCatalogue::withMacSuffix(Module1::downloadName);
}

}  // namespace velmar
