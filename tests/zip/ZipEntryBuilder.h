#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/MemoryBlock.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipConfig.h"
#include "zip/ZipEntry.h"
#include "zip/ZipExtraField.h"

namespace velmar::testing {

// Builds entries the way the directory reader does, without an archive, so
// the name and header logic can be checked on its own.
using HeaderEdit = std::function<void(ZipConfig::LongFileHeader&)>;

// A central header of a deflated Unix member; edit changes fields before it is serialised.
inline MemoryBlock centralHeader(const HeaderEdit& edit = {}) {
  ZipConfig::LongFileHeader h;
  h.signature = ZipFormat::kCentralHeaderSignature;
  h.versionMadeBy = 0x0314;
  h.versionNeeded = 20;
  h.method = 8;
  if (edit) edit(h);
  return MemoryBlock::FromBytes(h.StringValue(true));
}

inline std::shared_ptr<ZipEntry> makeEntry(const std::shared_ptr<ZipArchiveData>& d, const std::string& name,
                                           const HeaderEdit& edit = {},
                                           std::shared_ptr<ZipExtraField> extra = nullptr,
                                           const std::string& comment = {}) {
  return std::make_shared<ZipEntry>(d, centralHeader(edit), name, std::move(extra), comment);
}

// The entries hold the state and its lists hold the entries; the lists are
// emptied when this goes, as an archive's Close does, so nothing is leaked.
class ListedEntries {
 public:
  explicit ListedEntries(std::shared_ptr<ZipArchiveData> d) : mD(std::move(d)) {}
  ListedEntries(const ListedEntries&) = delete;
  ListedEntries& operator=(const ListedEntries&) = delete;
  ~ListedEntries() {
    mD->entries_1.clear();
    mD->mergedEntries.clear();
  }

 private:
  std::shared_ptr<ZipArchiveData> mD;
};

// Appends one entry per name to d's list, in order.
[[nodiscard]] inline ListedEntries addEntries(const std::shared_ptr<ZipArchiveData>& d,
                                              const std::vector<std::string>& names) {
  for (const std::string& name : names) d->entries_1.push_back(makeEntry(d, name));
  return ListedEntries(d);
}

}  // namespace velmar::testing
