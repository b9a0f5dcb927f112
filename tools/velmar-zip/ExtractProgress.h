#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Console.h"
#include "ProgressLine.h"
#include "zip/ZipProgressNotifier.h"

namespace velmar::cli {

// The progress line of an extraction through the folder tree, which reports
// only through the archive's monitor: a member counts once its data starts.
// AppleDouble companions, read along with their data members, do not count.
class ExtractProgress : public ZipProgressNotifier {
 public:
  ExtractProgress(Console& console, std::size_t total,
                  std::function<ProgressLine::Clock::time_point()> now = &ProgressLine::Clock::now);

  void EntryProgress(const ZipEntry* entry, std::uint64_t total, std::uint64_t done,
                     bool& abort) override;

  // Removes the line, before a message is printed.
  void clear() { mLine.clear(); }

 private:
  ProgressLine mLine;
  const ZipEntry* mCurrent = nullptr;
  std::size_t mStarted = 0;
};

}  // namespace velmar::cli
