// velmar-zip tree: the folder tree as the installer lists it, then its totals.
#include "TreeCommand.h"

#include <memory>
#include <utility>
#include <vector>

#include "CommandSupport.h"
#include "zip/ZipArchive.h"
#include "zip/ZipFolderItem.h"

namespace velmar::cli {

int TreeCommand::run(const Invocation& invocation, Console& console) {
  const auto archive = openForReading(invocation.arguments[0], invocation, console);
  if (!archive) return 1;
  const std::shared_ptr<ZipFolderItem> root = archive->Tree(false);

  // An explicit stack: a single long name can nest thousands of levels.
  std::vector<std::pair<std::shared_ptr<ZipFolderItem>, std::size_t>> pending;
  // Children are pushed last to first, so the first child is popped first and the output keeps the
  // order a recursive walk would give.
  const auto pushChildren = [&pending](const ZipFolderItem& node, std::size_t depth) {
    const std::vector<std::shared_ptr<ZipFolderItem>> children = node.Children();
    for (auto child = children.rbegin(); child != children.rend(); ++child) pending.emplace_back(*child, depth);
  };
  pushChildren(*root, 0);
  while (!pending.empty()) {
    // The pair is moved out before pop_back destroys it, and node's shared_ptr keeps the item
    // alive.
    const auto [node, depth] = std::move(pending.back());
    pending.pop_back();
    writeNode(*node, depth, console.out);
    // Children are pushed after their parent is written, one level deeper, so they print directly
    // under it with two more spaces of indent.
    pushChildren(*node, depth + 1);
  }
  writeTotals(*root, console.out);
  return 0;
}

void TreeCommand::writeNode(const ZipFolderItem& node, std::size_t depth, std::ostream& out) {
  out << std::string(2 * depth, ' ') << printable(node.Name());
  if (node.Directory()) {
    // A folder shows "/  -" in place of a length.
    out << "/  -";
  } else {
    out << "  " << node.Length();
  }
  out << "  " << formatTime(node.ModificationDate()).value_or("?");
  if (const std::size_t previous = node.PreviousVersions().size(); previous > 0) {
    out << "  (" << counted(previous, "previous version") << ")";
  }
  out << '\n';
}

void TreeCommand::writeTotals(const ZipFolderItem& root, std::ostream& out) {
  out << counted(static_cast<std::uint64_t>(root.TotalItemCount()), "item") << ", "
      << counted(root.TotalItemLength(), "byte") << '\n';
  out << "compressed: " << counted(root.TotalCompressedBytes(), "byte") << '\n';
}

std::string TreeCommand::counted(std::uint64_t count, std::string_view noun) {
  // "s" is added unless the count is exactly 1: 0 gives "0 items", 1 gives "1 item".
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace velmar::cli
