// The step "Installieren ->": the new program from the extracted folder into the program folder.
#include <algorithm>

#include "app/AppFolder.h"
#include "app/Module1.h"
#include "mainwindow/ProgramCatalogue.h"
#include "mainwindow/StagedReplacement.h"
#include "mainwindow/PathField.h"
#include "mainwindow/Window1.h"
#include "platform/Yield.h"
#include "views/ProgressWindow.h"

namespace velmar {
namespace {

// Messages shown through tell.
constexpr const char* kChooseTarget = "Bitte den Zielordner wählen.";
constexpr const char* kNoDownloadsFolder = "Ordner 'Downloads' ist nicht vorhanden.";
constexpr const char* kCannotDelete = "Löschen nicht möglich.";
constexpr const char* kInstalled = " erfolgreich installiert.";
constexpr const char* kFailed = "Fehler";
constexpr const char* kInstallingTitle = "Installieren";
constexpr const char* kInstallingAction = "Die neue Version wird in den Programmordner kopiert.";

// Inside the extracted folder.
constexpr const char* kBundleExtension = ".app";
// On Windows, two items are copied: the program file and the library folder beside it.
constexpr const char* kProgramExtension = ".exe";
constexpr const char* kLibraryFolderSuffix = " Libs";
// The manual's name is "Anl" + base name + ".pdf"; for a program "X" that is "AnlX.pdf".
constexpr const char* kManualPrefix = "Anl";
constexpr const char* kManualExtension = ".pdf";

// Uses downloadName as it is at call time, so on Mac it names the suffixed folder.
std::string missingFolderMessage() {
  return "Der Ordner mit den zu installierenden Dateien, '" + Module1::downloadName +
         "', ist nicht im Ordner 'Downloads'.";
}

// The program folder global of the program of that name, with or without the Mac suffix.
FolderItem programFolderOf(const std::string& name) {
  // The lookup drops the Mac suffix first. An unknown name gives a null FolderItem, which install
  // hands on to replaceItems unchanged.
  const CatalogueEntry* entry = ProgramCatalogue::byDownloadName(ProgramCatalogue::withoutMacSuffix(name));
  return entry ? FolderItem::FromAbsolutePath(*entry->folder) : FolderItem();
}

// Joins item names with ", ", e.g. "X.exe, X Libs", with no separator before the first.
std::string joinedNames(const std::vector<FolderItem>& items) {
  std::string names;
  for (const FolderItem& item : items) names += (names.empty() ? "" : ", ") + item.Name();
  return names;
}

}  // namespace

// With no program path, nothing is touched. Otherwise, ProgrSelected followed by
// extendDownloadName gives the name of the extracted folder to install.
void Window1::Installiere_Action() {
  if (PfadProgramm->path().isEmpty()) {
    tell(kChooseTarget);
    return;
  }
  ProgrSelected();
  extendDownloadName();
  install(Module1::downloadName);
}

void Window1::install(const std::string& name) {
  FolderItem& downloads = Module1::downfolder;
  // Neither created nor stored: only looked for.
  if (downloads.IsNull() || !downloads.Exists()) downloads = AppFolder::item().Child(Module1::kDownloadsFolderName);
  // baseName, without the Mac suffix, builds the manual's name; itemName is used for the extracted
  // folder and the program items.
  const std::string baseName = ProgramCatalogue::withoutMacSuffix(name);
  const std::string itemName = mVariant == PlatformVariant::Mac ? ProgramCatalogue::withMacSuffix(name) : name;
  if (!downloads.Exists()) {
    tell(kNoDownloadsFolder);
    return;
  }
  // Like Entpacken_Action, this looks up the item itself with TrueChild.
  const FolderItem source = downloads.TrueChild(itemName);
  if (!source.Exists()) {
    tell(missingFolderMessage());
    return;
  }
  FolderItem programFolder = programFolderOf(name);
  // A catalogue folder that does not yet exist is created before anything is copied into it.
  if (!programFolder.IsNull() && !programFolder.Exists()) programFolder.CreateAsFolder();

  std::vector<FolderItem> items;
  // The Mac variant copies one item, the bundle; the Windows variant copies two.
  if (mVariant == PlatformVariant::Mac) {
    items.push_back(source.TrueChild(itemName + kBundleExtension));
  } else {
    items.push_back(source.TrueChild(itemName + kProgramExtension));
    items.push_back(source.TrueChild(itemName + kLibraryFolderSuffix));
  }
  // A missing manual is no failure.
  const FolderItem manual = source.TrueChild(kManualPrefix + baseName + kManualExtension);
  if (manual.Exists()) items.push_back(manual);

  const bool ok =
      replaceItems(programFolder, items, QString::fromUtf8(kInstallingTitle), QString::fromUtf8(kInstallingAction));
  // On success, the message lists every copied item, e.g. "X.exe, X Libs, AnlX.pdf erfolgreich
  // installiert.".
  tell(ok ? joinedNames(items) + kInstalled : kFailed);
}

// Stages every source into folder under one progress bar, commits only when all are staged, and
// only then removes the replaced items. The total is the sum of Module1::copyLength over the
// sources. The callback adds each reported length and returns false once the window is cancelled.
// std::all_of stops at the first source that fails to stage, so later ones are never staged.
bool Window1::replaceItems(const FolderItem& folder, const std::vector<FolderItem>& sources, const QString& title,
                           const QString& action) {
  StagedReplacement replacement(folder);
  bool staged = false;
  {
    std::uint64_t total = 0;
    for (const FolderItem& source : sources) total += Module1::copyLength(source);
    ProgressWindow window(this, title, action, total);
    std::uint64_t done = 0;
    const Module1::CopyProgress progress = [&window, &done](std::uint64_t length) {
      done += length;
      window.setDone(done);
      return !window.cancelled();
    };
    staged = std::all_of(sources.begin(), sources.end(),
                         [&](const FolderItem& source) { return replacement.stage(source, progress); });
  }
  // Returns false whether staging or commit failed; the extra message appears only when an old
  // item could not be moved away.
  if (!staged || !replacement.commit()) {
    if (replacement.oldItemStuck()) tell(kCannotDelete);
    return false;
  }
  // One kCannotDelete message for each replaced item that removeReplaced reports as left behind.
  // The result is still true, since the new items are in place.
  for (int left = replacement.removeReplaced(); left > 0; --left) tell(kCannotDelete);
  return true;
}

// Deletes bottom-up and returns false for a null, absent or locked item or a failing child.
// Anything deleted before that failure stays deleted.
bool Window1::deleteItem(const FolderItem& item) {
  if (item.IsNull() || !item.Exists()) return false;
  // A link goes itself; what it points to, and that one's lock, are not its own.
  if (!item.IsSymlink()) {
    if (item.Locked()) return false;
    if (item.IsFolder()) {
      // Counts down from Count to 1 (the items are 1-based), so deleting item n leaves the numbers
      // of the items still to visit unchanged. Yield lets events run between items.
      for (std::uint32_t n = item.Count(); n >= 1; --n) {
        if (!deleteItem(item.Item(n))) return false;
        Yield();
      }
    }
  }
  // item is a const reference, so Delete is called on a copy of it.
  FolderItem(item).Delete();
  return true;
}

}  // namespace velmar
