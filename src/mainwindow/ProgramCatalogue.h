#pragma once

#include <string>
#include <string_view>

#include "mainwindow/PlatformVariant.h"

namespace velmar {

// One installable program: what its radio button in the main window stands for.
struct CatalogueEntry {
  int index;                 // of the radio button Prgr
  const char* downloadName;  // base name of the archive, the extracted folder and the program folder
  std::string* folder;       // the Module1 global holding the program folder
  const char* number;        // suffix of the update-index keys "Version" and "description"
  const char* macKey;        // update-index key of the archive address, Mac variant
  const char* windowsKey;    // the same, Windows variant
};

// The fixed table of installable programs. Radio button 4 ("Sarvika") is
// hidden and has no entry; the program shown as "Dalvory" is "Sarvik" inside.
namespace ProgramCatalogue {

// Radio button indices in the order every scan visits them; 4 is never among them.
inline constexpr int kScanOrder[] = {0, 1, 2, 3, 5};
// What a scan reports when no radio button is set.
inline constexpr int kNoneSelected = 6;

// nullptr for an index without an entry (4, 6, anything else).
const CatalogueEntry* byIndex(int index);
// Compared without regard to letter case; nullptr for other names.
const CatalogueEntry* byDownloadName(std::string_view name);

// Archive and folder names of the Mac variant end in this.
inline constexpr std::string_view kMacSuffix = "Mac";
// Whether name ends in kMacSuffix, letter case ignored.
bool endsInMacSuffix(std::string_view name);
// name with kMacSuffix appended, unless it ends in it already.
std::string withMacSuffix(std::string_view name);
// name without a final kMacSuffix.
std::string withoutMacSuffix(std::string_view name);

}  // namespace ProgramCatalogue
}  // namespace velmar
