// velmar-zip add: the paths checked and counted, then added as members, each one that fails reported and skipped.
#include "AddCommand.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>

#include "AddProgress.h"
#include "CommandSupport.h"
#include "zip/ZipArchive.h"

namespace velmar::cli {

namespace fs = std::filesystem;

namespace {

constexpr int kUsageError = 2;
// The alias handling mode of AddFolderContents, which has no effect here.
constexpr std::int32_t kNoAliasHandling = 0;

}  // namespace

int AddCommand::run(const Invocation& invocation, Console& console) {
  bool anyMissing = false;
  const std::vector<Source> sources = existingSources(invocation, console, anyMissing);
  if (const std::string why = refusal(sources, invocation); !why.empty()) {
    reportFailure(console, why);
    return kUsageError;
  }
  // No archive is created for nothing to add.
  if (sources.empty()) return 1;
  const auto archive = openForWriting(invocation.arguments[0], true, console);
  if (!archive) return 1;

  // The total costs a walk of the folders, worth it only when a line is drawn.
  const auto progress = std::make_shared<AddProgress>(console, console.errIsTerminal ? memberCount(sources) : 0);
  archive->SetProgressMonitor(progress);
  for (const Source& source : sources) addSource(*archive, source, invocation, *progress);
  progress->clear();
  const bool failed = anyMissing || progress->failureCount() > 0;
  return closeAfterWriting(*archive, console, failed ? 1 : 0);
}

std::vector<AddCommand::Source> AddCommand::existingSources(const Invocation& invocation, Console& console,
                                                            bool& anyMissing) {
  std::vector<Source> sources;
  for (auto path = invocation.arguments.begin() + 1; path != invocation.arguments.end(); ++path) {
    FolderItem item = sourceItem(*path);
    std::error_code error;
    // symlink_status: a link whose target is gone is still stored as a link.
    if (item.IsNull() || !fs::exists(fs::symlink_status(item.AbsolutePath(), error))) {
      console.err << printable(*path) << ": no such file or folder\n";
      anyMissing = true;
    } else {
      sources.push_back({*path, std::move(item)});
    }
  }
  return sources;
}

FolderItem AddCommand::sourceItem(const std::string& path) {
  if (path.empty()) return {};
  std::error_code error;
  std::string absolute = fs::absolute(path, error).string();
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  const fs::path whole(absolute);
  const fs::path name = whole.filename();
  if (name.empty() || name == "." || name == "..") return itemForArgument(absolute);
  return FolderItem::FromAbsolutePath((fs::path(itemForArgument(whole.parent_path()).AbsolutePath()) / name).string());
}

bool AddCommand::isWalked(const FolderItem& item) { return !item.IsSymlink() && item.IsFolder(); }

std::string AddCommand::refusal(const std::vector<Source>& sources, const Invocation& invocation) {
  const std::string archive = itemForArgument(invocation.arguments[0]).AbsolutePath();
  for (const Source& source : sources) {
    const std::string& path = source.item.AbsolutePath();
    if (archive == path || (isWalked(source.item) && archive.starts_with(path + "/"))) {
      return source.argument + " holds the archive, which cannot be added to itself";
    }
  }
  return {};
}

std::size_t AddCommand::memberCount(const std::vector<Source>& sources) {
  std::size_t count = 0;
  for (const Source& source : sources) count += isWalked(source.item) ? folderMemberCount(source.item) : 1;
  return count;
}

// Counts what the package's walk adds: visible items, folders walked but not
// counted, links to folders stored as links.
std::size_t AddCommand::folderMemberCount(const FolderItem& folder) {
  std::size_t count = 0;
  const std::uint32_t items = folder.Count();
  for (std::uint32_t i = 1; i <= items; ++i) {
    const FolderItem item = folder.Item(i);
    if (item.IsNull() || !item.Visible()) continue;
    count += isWalked(item) ? folderMemberCount(item) : 1;
  }
  return count;
}

void AddCommand::addSource(ZipArchive& archive, const Source& source, const Invocation& invocation,
                           AddProgress& progress) {
  progress.startArgument(source.argument, source.item);
  const bool walked = isWalked(source.item);
  if (!walked) progress.memberStarting();
  if (archive.AddItemToRoot(source.item, invocation.macMode, !invocation.store) <= 0) {
    progress.reportFailure(source.argument, archive.ErrorMessage());
    return;
  }
  if (!walked) return;
  // Failures inside the folder reach the monitor, which lets the walk go on;
  // one that ends the walk may not have.
  const std::size_t failuresBefore = progress.failureCount();
  const bool added = archive.AddFolderContents(source.item, archive.CleanName(source.item.Name()),
                                               invocation.macMode, kNoAliasHandling, false, !invocation.store);
  if (!added && progress.failureCount() == failuresBefore) {
    progress.reportFailure(source.argument, archive.ErrorMessage());
  }
}

}  // namespace velmar::cli
