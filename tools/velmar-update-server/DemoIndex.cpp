// The demo update index: its keys, the checksum beside each archive address, and its text for a request.
#include "DemoIndex.h"

#include <algorithm>

#include "DemoArchives.h"
#include "DemoCatalogue.h"
#include "Sha256.h"

namespace velmar::demo {
namespace {

// A checksum key is this prefix followed by the address key: "url22" gives "sha256url22".
constexpr const char* kChecksumPrefix = "sha256";

}  // namespace

// Entries are added in a fixed order: each program's Version and description keys, then its Mac
// and Windows addresses, each followed by its checksum, then the installer's keys. Each checksum
// hashes the file now on disk, so the archives must already be built.
DemoIndex::DemoIndex(const DemoArchives& archives) {
  for (const DemoProgram& program : DemoPrograms()) {
    add(std::string("Version") + program.number, program.version);
    add(std::string("description") + program.number, program.description);
    addArchive(program.macUrlKey, MacArchiveName(program), archives);
    addArchive(program.windowsUrlKey, WindowsArchiveName(program), archives);
  }
  add("version47", DemoInstaller::kDate);
  add("name47", DemoInstaller::kName);
  add("description47", DemoInstaller::kDescription);
  addArchive(DemoInstaller::kMacUrlKey, DemoInstaller::kMacArchive, archives);
  addArchive(DemoInstaller::kWindowsUrlKey, DemoInstaller::kWindowsArchive, archives);
}

// An existing key keeps its archiveAddress flag, so setting "url22" to another archive name still
// gets the base URL in Text. A new key is flagged false, and its value is written as given.
void DemoIndex::Set(const std::string& key, const std::string& value) {
  std::lock_guard lock(mMutex);
  auto found = std::find_if(mEntries.begin(), mEntries.end(), [&key](const Entry& e) { return e.key == key; });
  if (found == mEntries.end()) {
    mEntries.push_back({key, value, false});
  } else {
    found->value = value;
  }
}

// Removes every entry with that key; a key that is not present changes nothing.
void DemoIndex::Remove(const std::string& key) {
  std::lock_guard lock(mMutex);
  std::erase_if(mEntries, [&key](const Entry& e) { return e.key == key; });
}

std::string DemoIndex::Text(const std::string& archiveBaseUrl) const {
  std::lock_guard lock(mMutex);
  std::string text = "Velmar Software: Programmupdates\n\n";
  for (const Entry& entry : mEntries) {
    const std::string value = entry.archiveAddress ? archiveBaseUrl + entry.value : entry.value;
    text += "<" + entry.key + ">" + value + "</" + entry.key + ">\n";
  }
  return text;
}

void DemoIndex::add(const std::string& key, const std::string& value, bool archiveAddress) {
  mEntries.push_back({key, value, archiveAddress});
}

// The checksum entry follows its address entry directly and hashes the archive at the path
// DemoArchives builds for the name.
void DemoIndex::addArchive(const std::string& urlKey, const std::string& archiveName, const DemoArchives& archives) {
  add(urlKey, archiveName, true);
  add(kChecksumPrefix + urlKey, Sha256OfFile(archives.PathOf(archiveName)));
}

}  // namespace velmar::demo
