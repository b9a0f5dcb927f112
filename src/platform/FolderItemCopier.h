#pragma once

#include "platform/FolderItem.h"

namespace velmar {

// Copies a file, a link or a folder tree into a folder, every item with its
// sidecar and its modification date. A file replaces one of the same name
// only once its copy is complete; a folder of the same name is filled.
class FolderItemCopier {
 public:
  // 0, or one of FolderItem's copy codes. A failure inside a folder does not
  // stop the copy of the rest; the first one is reported.
  static int Copy(const FolderItem& source, const FolderItem& destinationFolder);
};

}  // namespace velmar
