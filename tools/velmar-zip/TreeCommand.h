#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "Console.h"
#include "Invocation.h"

namespace velmar {
class ZipFolderItem;
}  // namespace velmar

namespace velmar::cli {

// velmar-zip tree [--scan] [--encoding NAME] ARCHIVE: the folder tree as the
// installer's main window lists it, then its totals.
class TreeCommand {
 public:
  static int run(const Invocation& invocation, Console& console);

 private:
  // "  name/  size  time  (N previous versions)", indented by depth.
  static void writeNode(const ZipFolderItem& node, std::size_t depth, std::ostream& out);
  static void writeTotals(const ZipFolderItem& root, std::ostream& out);
  // "1 item", "2 items".
  static std::string counted(std::uint64_t count, std::string_view noun);
};

}  // namespace velmar::cli
