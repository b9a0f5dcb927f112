// The demo server's run-time settings for archive answers, and its request log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmar::demo {

// How the demo server answers archive requests beyond the faults of a path:
// set by tests at run time, and by the program's options.
struct ArchiveBehaviour {
  // What a cut transfer does once it has sent its bytes.
  enum class AfterCut { Close, WaitForStop };
  struct Cut {
    std::uint64_t afterBytes = 0;
    AfterCut then = AfterCut::Close;
  };

  // Answers "Range: bytes=N-" with 206 (while If-Range, if sent, names the current ETag).
  bool honourRanges = true;
  // Every archive answer closes after this many body bytes; 0: never.
  std::uint64_t dropAfterBytes = 0;
  // The next archive answer only is cut so.
  std::optional<Cut> nextCut;
  // Part of every ETag; a new generation stands for a changed file.
  int generation = 0;
  // Where a redirect fault leads instead of the server itself, for example http from https.
  std::string redirectBase;
};

// One archive request as the server saw it, for tests.
struct ArchiveRequest {
  std::string path;
  std::string range;    // the Range header, empty when none
  std::string ifRange;  // the If-Range header, empty when none
  int status = 0;       // the status answered
};

}  // namespace velmar::demo
