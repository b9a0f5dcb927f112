// The folder tree of an archive, built on first use.
#include "zip/ZipArchive.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipFolderItem.h"
#include "zip/ZipFolderTree.h"

namespace velmar {

std::shared_ptr<ZipFolderItem> ZipArchive::Tree(bool rebuild) {
  EntryCount();  // raises RuntimeError before a directory was read
  if (!d->tree || rebuild) d->tree = ZipFolderTree::makeTree(*this);
  return d->tree;
}

}  // namespace velmar
