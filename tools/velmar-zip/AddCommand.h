#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Console.h"
#include "Invocation.h"
#include "platform/FolderItem.h"

namespace velmar {
class ZipArchive;
}  // namespace velmar

namespace velmar::cli {

class AddProgress;

// velmar-zip add [--store] [--mac-mode 0|1|2] ARCHIVE PATH...: files, links
// and folder trees as new members, each PATH that fails reported and skipped.
class AddCommand {
 public:
  static int run(const Invocation& invocation, Console& console);

 private:
  // A PATH argument and the item it names.
  struct Source {
    std::string argument;
    FolderItem item;
  };

  // The sources that exist; anyMissing is set after reporting the others.
  static std::vector<Source> existingSources(const Invocation& invocation, Console& console, bool& anyMissing);
  // The item path names: links on the way are resolved, one at its end is
  // kept, to be stored as a link. Null for an empty path.
  static FolderItem sourceItem(const std::string& path);
  // A folder whose contents are added; a link to a folder is stored as a link.
  static bool isWalked(const FolderItem& item);
  // Why the sources cannot be added as asked, or empty.
  static std::string refusal(const std::vector<Source>& sources, const Invocation& invocation);
  // The members with data of their own that adding the sources makes.
  static std::size_t memberCount(const std::vector<Source>& sources);
  static std::size_t folderMemberCount(const FolderItem& folder);
  static void addSource(ZipArchive& archive, const Source& source, const Invocation& invocation,
                        AddProgress& progress);
};

}  // namespace velmar::cli
