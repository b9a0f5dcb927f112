// A test seam: makes a chosen write of file streams fail, as a full disk or a failing device would.
#pragma once

#include <cstdint>

namespace velmar {

// Counts the write-side system calls of file streams (writes and length
// changes) and fails the one that was asked for. Off unless a test arms it;
// then one comparison per call.
class WriteFaultInjection {
 public:
  enum class Duration {
    kOnce,       // only that call fails; later ones succeed again
    kFromThenOn  // that call and every later one fail
  };

  // Fails the call numbered call (1-based, counted from now) with error.
  static void Arm(std::uint64_t call, int error, Duration duration);
  // Counts from now without failing anything, for a dry run.
  static void Count();
  static void Disarm();
  // Write-side calls since the last Arm or Count.
  static std::uint64_t Calls();

  // For file streams: false, with errno set, when this call is to fail.
  static bool Allow();
};

}  // namespace velmar
