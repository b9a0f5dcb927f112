// The monitor of an add: members counted on the progress line, failures inside a folder reported and skipped.
#include "AddProgress.h"

#include <utility>

#include "CommandSupport.h"

namespace velmar::cli {

// A total of 0 is passed when the members were not counted.
AddProgress::AddProgress(Console& console, std::size_t total, std::function<ProgressLine::Clock::time_point()> now)
    : mConsole(console), mLine(console, "adding", total, std::move(now)) {}

void AddProgress::startArgument(std::string argument, const FolderItem& item) {
  mArgument = std::move(argument);
  mArgumentItem = item;
}

// Counting before drawing makes the first member show as 1.
void AddProgress::memberStarting() { mLine.update(++mStarted); }

void AddProgress::reportFailure(const std::string& path, const std::string& message) {
  // The line is cleared first, so the message does not run into the progress line. mFailures
  // decides the add's exit status.
  mLine.clear();
  mConsole.err << printable(path) << ": " << message << '\n';
  ++mFailures;
}

void AddProgress::ItemFailed(const FolderItem& item, std::int32_t, const std::string& message, bool& stop) {
  reportFailure(displayPath(item), message);
  // Setting stop to false lets the folder walk go on past the failed item.
  stop = false;
}

void AddProgress::ItemStarting(const FolderItem&, bool&) { memberStarting(); }

void AddProgress::EntryProgress(const ZipEntry*, std::uint64_t, std::uint64_t, bool&) {
  mLine.update(mStarted);
}

// Names a failed item as the user typed its argument. With argument "docs/" naming /home/u/docs,
// /home/u/docs/a/b.txt becomes "docs/a/b.txt". Items outside the argument keep their absolute
// path.
std::string AddProgress::displayPath(const FolderItem& item) const {
  const std::string& path = item.AbsolutePath();
  const std::string& base = mArgumentItem.AbsolutePath();
  if (path == base) return mArgument;
  // The check for a slash after base keeps /home/u/docsold from counting as being inside
  // /home/u/docs.
  if (base.empty() || !path.starts_with(base) || path[base.size()] != '/') return path;
  std::string prefix = mArgument;
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  // An argument of "/" keeps its one slash instead of gaining a second.
  if (prefix.back() != '/') prefix += '/';
  return prefix + path.substr(base.size() + 1);
}

}  // namespace velmar::cli
