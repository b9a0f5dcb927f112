// The fixed table of installable programs, looked up by radio button or download name, and the Mac name suffix.
#include "mainwindow/ProgramCatalogue.h"

#include "app/Module1.h"
#include "platform/TextCompare.h"

namespace velmar::ProgramCatalogue {
namespace {

// Radio button 4 has no entry, so byIndex(4), like byIndex(6) when no program is chosen, returns
// nullptr.
const CatalogueEntry kEntries[] = {
    {0, "Velmar", &Module1::VelmarPfad, "21", "url22", "url21"},
    {1, "Quindel", &Module1::QuindelPfad, "41", "url42", "url41"},
    {2, "Lomesta", &Module1::LomesPfad, "13", "url14", "url13"},
    {3, "Sarvik", &Module1::SarvikPfad, "39", "url40", "url39"},
    {5, "Fennick", &Module1::FennickPfad, "60", "url61", "url60"},
};

}  // namespace

const CatalogueEntry* byIndex(int index) {
  for (const CatalogueEntry& entry : kEntries) {
    if (entry.index == index) return &entry;
  }
  return nullptr;
}

// Compares without regard to case, so "velmar" finds the Velmar entry; a name that still carries
// the Mac suffix matches nothing and needs withoutMacSuffix first.
const CatalogueEntry* byDownloadName(std::string_view name) {
  for (const CatalogueEntry& entry : kEntries) {
    if (EqualsIgnoringCase(entry.downloadName, name)) return &entry;
  }
  return nullptr;
}

// The length check comes first because substr would throw on a name shorter than the suffix.
bool endsInMacSuffix(std::string_view name) {
  return name.size() >= kMacSuffix.size() &&
         EqualsIgnoringCase(name.substr(name.size() - kMacSuffix.size()), kMacSuffix);
}

// Adds the suffix at most once: a name already ending in it, in any case, comes back unchanged.
std::string withMacSuffix(std::string_view name) {
  std::string extended(name);
  if (!endsInMacSuffix(name)) extended += kMacSuffix;
  return extended;
}

// Removes one suffix only, so a doubled suffix keeps one.
std::string withoutMacSuffix(std::string_view name) {
  if (endsInMacSuffix(name)) name.remove_suffix(kMacSuffix.size());
  return std::string(name);
}

}  // namespace velmar::ProgramCatalogue
