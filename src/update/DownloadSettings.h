// The settings of archive downloads: stall limit, reconnects, largest archive.
#pragma once

#include <chrono>
#include <cstdint>

namespace velmar {

// How an archive download copes with bad networks. The defaults are what users
// get; tests shorten the times.
struct DownloadSettings {
  // The largest archive the package can read; a transfer that grows past it stops.
  static constexpr std::uint64_t kLargestArchive = std::uint64_t{1} << 32;

  // A transfer fails when no byte has arrived for this long, however long it runs as a whole.
  std::chrono::milliseconds stallLimit{30000};
  // The pause before the first reconnect; each further one waits twice as long.
  std::chrono::milliseconds firstRetryPause{1000};
  // Reconnects after a dropped connection before the error is shown.
  int retries = 3;
  std::uint64_t largestArchive = kLargestArchive;
};

}  // namespace velmar
