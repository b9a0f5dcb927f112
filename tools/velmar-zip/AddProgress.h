#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Console.h"
#include "ProgressLine.h"
#include "platform/FolderItem.h"
#include "zip/ZipProgressNotifier.h"

namespace velmar::cli {

// The monitor of an add: the progress line counts the members with data of
// their own as they start, and an item that fails inside a folder is
// reported as "path: message" and skipped, so the walk goes on.
class AddProgress : public ZipProgressNotifier {
 public:
  AddProgress(Console& console, std::size_t total,
              std::function<ProgressLine::Clock::time_point()> now = &ProgressLine::Clock::now);

  // The PATH argument being added and the item it names: the items below it
  // are reported as the user spelt it.
  void startArgument(std::string argument, const FolderItem& item);
  // A member that no folder walk announces: a file named on the command line.
  void memberStarting();
  void reportFailure(const std::string& path, const std::string& message);
  std::size_t failureCount() const { return mFailures; }
  // Removes the line, before a message is printed and at the end.
  void clear() { mLine.clear(); }

  void ItemFailed(const FolderItem& item, std::int32_t code, const std::string& message, bool& stop) override;
  void ItemStarting(const FolderItem& item, bool& abort) override;
  // Keeps the line going through a long member.
  void EntryProgress(const ZipEntry* entry, std::uint64_t total, std::uint64_t done,
                     bool& abort) override;

 private:
  std::string displayPath(const FolderItem& item) const;

  Console& mConsole;
  ProgressLine mLine;
  std::string mArgument;
  FolderItem mArgumentItem;
  std::size_t mStarted = 0;
  std::size_t mFailures = 0;
};

}  // namespace velmar::cli
