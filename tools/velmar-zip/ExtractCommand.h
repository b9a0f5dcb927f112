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

// velmar-zip extract [--scan] [--no-mac] [--keep-partial] [--mark-executables]
// [--encoding NAME] ARCHIVE DEST: the folder tree into DEST, going on past
// items that fail, as unzip does.
class ExtractCommand {
 public:
  static int run(const Invocation& invocation, Console& console);

 private:
  // Creates DEST when missing; false after reporting why it cannot be used.
  static bool prepareDestination(const std::string& path, Console& console);
  // The members the progress line counts: those with data of their own.
  static std::size_t memberCount(const ZipArchive& archive);
  // Writes "name: message" for every node that failed and "name: N earlier
  // versions not extracted" for every name stored more than once, in tree
  // order; a failure of root itself (DEST) names no member. True when a
  // failure was reported.
  static bool reportNodes(const std::shared_ptr<const ZipFolderItem>& root, Console& console);
  static bool reportNode(const ZipFolderItem& node, bool isRoot, Console& console);
};

}  // namespace velmar::cli
