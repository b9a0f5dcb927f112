#pragma once

#include <cstdint>
#include <string>

namespace velmar {

class FolderItem;
class ZipEntry;

// Receives progress of long archive operations; setting abort (or stop)
// ends them. Only the writing side reports items, so a monitor that only
// watches reading overrides EntryProgress alone.
class ZipProgressNotifier {
 public:
  virtual ~ZipProgressNotifier() = default;

  // An item could not be added; stop arrives set when the walk cannot go on.
  // code is the ZipArchive::AddResult of the failed add.
  virtual void ItemFailed(const FolderItem& /*item*/, std::int32_t /*code*/, const std::string& /*message*/,
                          bool& /*stop*/) {}
  // An item is about to be added.
  virtual void ItemStarting(const FolderItem& /*item*/, bool& /*abort*/) {}
  // entry is null while a damaged archive is being scanned; it is valid
  // during the call only.
  virtual void EntryProgress(const ZipEntry* entry, std::uint64_t total, std::uint64_t done,
                             bool& abort) = 0;
};

}  // namespace velmar
