#pragma once

#include <memory>
#include <string>

#include "Console.h"
#include "Invocation.h"

namespace velmar {
class ZipArchive;
class ZipFolderItem;
}  // namespace velmar

namespace velmar::cli {

// velmar-zip extract [--scan] [--no-mac] [--keep-partial] [--encoding NAME] ARCHIVE DEST:
// the folder tree into DEST, up to the first item that fails.
class ExtractCommand {
 public:
  static int run(const Invocation& invocation, Console& console);

 private:
  // Creates DEST when missing; false after reporting why it cannot be used.
  static bool prepareDestination(const std::string& path, Console& console);
  // The members the progress line counts: those with data of their own.
  static std::size_t memberCount(const ZipArchive& archive);
  // The node whose failure stopped the extraction of root: the tree leaves
  // the message on that node alone. Null when no node has one.
  static std::shared_ptr<const ZipFolderItem> failedNode(const std::shared_ptr<const ZipFolderItem>& root);
  static void reportFailedNode(const std::shared_ptr<const ZipFolderItem>& root, Console& console);
};

}  // namespace velmar::cli
