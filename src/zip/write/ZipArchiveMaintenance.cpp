// Mark, Rollback, removing and replacing entries, and the archive comment.
#include <algorithm>
#include <string>

#include "platform/Exceptions.h"
#include "zip/ZipArchive.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipEntry.h"

namespace velmar {

void ZipArchive::Mark() {
  markDirStart = startOfDirInArchive;
  markEntries = d->EntryCount();
  marked = true;
}

// The mark stays after a rollback, so the archive can go back to it again.
// Merged companions belong to members that were there before the mark, so
// only the list is cut.
bool ZipArchive::Rollback() {
  if (!IsWritable()) {
    z_noWriteMsg();
    return false;
  }
  if (!marked || startOfDirInArchive < markDirStart || d->EntryCount() < markEntries) {
    marked = false;
    return false;
  }
  startOfDirInArchive = markDirStart;
  d->entries_1.resize(static_cast<std::size_t>(markEntries) + 1);
  d->dirty = true;
  return true;
}

bool ZipArchive::RemoveEntry(std::int32_t index) {
  if (!IsWritable()) {
    z_noWriteMsg();
    return false;
  }
  const std::shared_ptr<ZipEntry> removed = Entry(index);
  marked = false;
  d->dirty = true;
  d->entries_1.erase(d->entries_1.begin() + index);
  dropCompanion(removed);
  return true;
}

std::shared_ptr<ZipEntry> ZipArchive::ReplaceEntry(std::int32_t index, std::shared_ptr<ZipEntry> entry) {
  if (!IsWritable()) {
    z_noWriteMsg();
    return nullptr;
  }
  if (!entry) throw RuntimeError("ReplaceEntry needs an entry");
  std::shared_ptr<ZipEntry> previous = Entry(index);
  marked = false;
  d->dirty = true;
  d->entries_1[static_cast<std::size_t>(index)] = std::move(entry);
  if (previous != d->entries_1[static_cast<std::size_t>(index)]) dropCompanion(previous);
  return previous;
}

// A companion left behind would be written back without its member, and
// would describe the wrong data once another member of that name is added.
void ZipArchive::dropCompanion(const std::shared_ptr<ZipEntry>& entry) {
  const std::shared_ptr<ZipEntry> companion = entry ? entry->z_appleDoubleEntry() : nullptr;
  if (!companion) return;
  auto& merged = d->mergedEntries;
  merged.erase(std::remove(merged.begin(), merged.end(), companion), merged.end());
}

void ZipArchive::SetComment(const std::string& comment) {
  if (!IsWritable()) {
    z_noWriteMsg();
    return;
  }
  comment_ = comment;
  d->dirty = true;
}

}  // namespace velmar
