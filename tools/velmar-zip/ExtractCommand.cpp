// velmar-zip extract: the folder tree into the destination, then every item that failed reported.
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

  // memberCount gives the progress total. The monitor goes to the archive as a shared pointer, and
  // run keeps its own so it can clear the line.
  const auto progress = std::make_shared<ExtractProgress>(console, memberCount(*archive));
  archive->SetProgressMonitor(progress);
  ExtractionOptions options = invocation.extraction;
  // Forced on whatever the options say, so one failed item does not stop the rest; the failures
  // are read back from the nodes by reportNodes.
  options.continueAfterFailure = true;
  const std::shared_ptr<ZipFolderItem> root = archive->Tree(false);
  const bool extracted = root->ExtractInto(destination, options);
  // The line is removed before any report is printed.
  progress->clear();
  const bool failureReported = reportNodes(root, console);
  // After success the only reports can be earlier-version notes, which keep exit code 0.
  if (extracted) return 0;
  // Covers an extraction that failed without any node holding a message.
  if (!failureReported) reportFailure(console, "the extraction failed");
  return 1;
}

bool ExtractCommand::prepareDestination(const std::string& path, Console& console) {
  std::error_code error;
  // An existing non-folder is refused; an existing folder goes through create_directories without
  // an error.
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
  // Directory entries are not counted, so the progress total covers only members that are not
  // folders.
  for (std::int32_t index = 1; index <= archive.EntryCount(); ++index) {
    if (!archive.Entry(index)->IsDirectory()) ++count;
  }
  return count;
}

bool ExtractCommand::reportNodes(const std::shared_ptr<const ZipFolderItem>& root, Console& console) {
  bool failureReported = false;
  // An explicit stack gives depth-first pre-order. Children are pushed in reverse, so with
  // children A and B, B is pushed first and A is popped first, and the reports follow the order of
  // Children.
  std::vector<std::shared_ptr<const ZipFolderItem>> pending{root};
  while (!pending.empty()) {
    const std::shared_ptr<const ZipFolderItem> node = std::move(pending.back());
    pending.pop_back();
    failureReported |= reportNode(*node, node == root, console);
    const std::vector<std::shared_ptr<ZipFolderItem>> children = node->Children();
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return failureReported;
}

bool ExtractCommand::reportNode(const ZipFolderItem& node, bool isRoot, Console& console) {
  const bool failed = !node.LastErrorMessage().empty();
  // Each previous version is one copy left unextracted.
  const std::size_t skipped = node.PreviousVersions().size();
  if (!failed && skipped == 0) return false;
  // As list and test name the member.
  const std::shared_ptr<ZipEntry> entry = node.Entry();
  // A folder with no entry of its own is named by the node's raw path.
  const std::string name = printable(entry ? entry->RawPath() : node.RawPath());
  if (failed) {
    if (isRoot) {
      // The root stands for the destination itself, so its message gets the "velmar-zip:" prefix
      // instead of a name.
      reportFailure(console, node.LastErrorMessage());
    } else {
      console.err << name << ": " << node.LastErrorMessage() << '\n';
    }
  }
  if (skipped > 0) {
    console.err << name << ": " << skipped << (skipped == 1 ? " earlier version" : " earlier versions")
                << " not extracted\n";
  }
  // Only real failures count; skipped versions are printed but return false, so they alone keep
  // exit code 0.
  return failed;
}

}  // namespace velmar::cli
