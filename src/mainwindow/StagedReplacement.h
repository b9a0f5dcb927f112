// Replaces items in a folder as a whole: copy beside them first, then swap by rename.
#pragma once

#include <string>
#include <vector>

#include "app/Module1.h"
#include "platform/FolderItem.h"

namespace velmar {

// Puts new items into a folder so that each replaces the old item of its
// name as a whole. Every item is first copied into a hidden staging folder
// inside that folder; only when all copies are complete are they swapped in
// by rename, which on one file system leaves either the old item or the new
// one, never a mix. A failed or stopped copy, or a swap that fails, leaves
// the folder as it was. The staging folder goes with this object, together
// with whatever it still holds.
class StagedReplacement {
 public:
  explicit StagedReplacement(FolderItem folder);
  ~StagedReplacement();
  StagedReplacement(const StagedReplacement&) = delete;
  StagedReplacement& operator=(const StagedReplacement&) = delete;

  // Copies source into the staging folder. False when the staging folder
  // cannot be made, a file fails to copy or progress stops the copy.
  bool stage(const FolderItem& source, const Module1::CopyProgress& progress);
  // Swaps every staged item with the folder's item of its name. When one
  // swap fails, those done are swapped back: false, the folder as it was.
  bool commit();
  // After a failed commit: whether an old item could not be moved aside (locked).
  bool oldItemStuck() const { return mOldItemStuck; }
  // Deletes the old items that commit moved aside; the number of them that
  // could not be deleted whole (what is left stays in the staging folder).
  int removeReplaced();

 private:
  bool makeStagingFolder();

  FolderItem mFolder;
  FolderItem mStaging;  // names nothing until the first stage
  std::vector<std::string> mNames;
  bool mOldItemStuck = false;
};

}  // namespace velmar
