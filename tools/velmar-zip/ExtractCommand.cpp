#include "ExtractCommand.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "CommandSupport.h"
#include "ExtractProgress.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"
#include "zip/ZipFolderItem.h"

namespace velmar::cli {

int ExtractCommand::run(const Invocation& invocation, Console& console) {
  const auto archive = openForReading(invocation.arguments[0], invocation, console);
  if (!archive) return 1;
  const std::string& destinationPath = invocation.arguments[1];
  if (!prepareDestination(destinationPath, console)) return 1;
  // Resolved after creation, so the boundary is the folder's real path.
  const FolderItem destination = itemForArgument(destinationPath);

  const auto progress = std::make_shared<ExtractProgress>(console, memberCount(*archive));
  archive->SetProgressMonitor(progress);
  const std::shared_ptr<ZipFolderItem> root = archive->Tree(false);
  ZipExtractOptions options;
  options.withMacData = invocation.withMacData;
  if (invocation.keepPartial) options.partialOutput = ZipExtractOptions::PartialOutput::Keep;
  const bool extracted = root->ExtractInto(destination, options);
  progress->clear();
  if (extracted) return 0;
  reportFailedNode(root, console);
  return 1;
}

bool ExtractCommand::prepareDestination(const std::string& path, Console& console) {
  std::error_code error;
  if (std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error)) {
    reportFailure(console, path + " is not a folder");
    return false;
  }
  std::filesystem::create_directories(path, error);
  if (error) {
    reportFailure(console, "cannot create " + path + ": " + error.message());
    return false;
  }
  return true;
}

std::size_t ExtractCommand::memberCount(const ZipArchive& archive) {
  std::size_t count = 0;
  for (std::int32_t index = 1; index <= archive.EntryCount(); ++index) {
    if (!archive.Entry(index)->IsDirectory()) ++count;
  }
  return count;
}

std::shared_ptr<const ZipFolderItem> ExtractCommand::failedNode(const std::shared_ptr<const ZipFolderItem>& root) {
  std::vector<std::shared_ptr<const ZipFolderItem>> pending{root};
  while (!pending.empty()) {
    std::shared_ptr<const ZipFolderItem> node = std::move(pending.back());
    pending.pop_back();
    if (!node->LastErrorMessage().empty()) return node;
    const std::vector<std::shared_ptr<ZipFolderItem>> children = node->Children();
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return nullptr;
}

void ExtractCommand::reportFailedNode(const std::shared_ptr<const ZipFolderItem>& root, Console& console) {
  const std::shared_ptr<const ZipFolderItem> node = failedNode(root);
  if (!node) {
    reportFailure(console, "the extraction failed");
  } else if (node == root) {
    // Only the destination itself: no member to name.
    reportFailure(console, node->LastErrorMessage());
  } else {
    console.err << printable(node->RawPath()) << ": " << node->LastErrorMessage() << '\n';
  }
}

}  // namespace velmar::cli
