// The test seam that counts the write calls of file streams and fails a chosen one.
#include "platform/WriteFaultInjection.h"

#include <cerrno>

namespace velmar {

namespace {

// Shared state for Arm, Count, Disarm and Allow; while counting is false, Allow lets every write
// through and counts none.
struct Injection {
  bool counting = false;
  std::uint64_t calls = 0;
  std::uint64_t failAt = 0;  // 0: nothing fails
  int error = 0;
  WriteFaultInjection::Duration duration = WriteFaultInjection::Duration::kOnce;
};

Injection& injection() {
  static Injection state;
  return state;
}

}  // namespace

// Resets calls to zero, so call 1 means the first write after arming.
void WriteFaultInjection::Arm(std::uint64_t call, int error, Duration duration) {
  injection() = Injection{true, 0, call, error, duration};
}

// Counts writes but fails none, because failAt is 0.
void WriteFaultInjection::Count() { injection() = Injection{true, 0, 0, 0, Duration::kOnce}; }

void WriteFaultInjection::Disarm() { injection() = Injection{}; }

std::uint64_t WriteFaultInjection::Calls() { return injection().calls; }

bool WriteFaultInjection::Allow() {
  Injection& state = injection();
  if (!state.counting) return true;
  ++state.calls;
  // With failAt 3, kOnce fails only call 3; otherwise calls 3, 4, 5 and on all fail.
  const bool fails = state.failAt != 0 && (state.duration == Duration::kOnce ? state.calls == state.failAt
                                                                               : state.calls >= state.failAt);
  if (!fails) return true;
  // Leaves the armed error in errno for the caller, as a failed write would.
  errno = state.error;
  return false;
}

}  // namespace velmar
