// The progress line of an extraction, counting a member once its data starts.
#include "ExtractProgress.h"

#include <utility>

#include "zip/ZipEntry.h"

namespace velmar::cli {

ExtractProgress::ExtractProgress(Console& console, std::size_t total,
                                 std::function<ProgressLine::Clock::time_point()> now)
    : mLine(console, "extracting", total, std::move(now)) {}

void ExtractProgress::EntryProgress(const ZipEntry* entry, std::uint64_t, std::uint64_t,
                                    bool&) {
  if (!entry || entry->z_isTheAppleDoubleEntry() || entry == mCurrent) return;
  mCurrent = entry;
  mLine.update(++mStarted);
}

}  // namespace velmar::cli
