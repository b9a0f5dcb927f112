#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "Console.h"

namespace velmar::cli {

// A "\r"-updated line such as "extracting 12/345 entries" on stderr, drawn
// only when stderr is a terminal and the work has taken longer than a second.
class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDelay{1000};
  static constexpr std::chrono::milliseconds kRedrawInterval{100};

  ProgressLine(Console& console, std::string verb, std::size_t total,
               std::function<Clock::time_point()> now = &Clock::now);
  ~ProgressLine() { clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void update(std::size_t done);
  // Removes the line, before a message is printed and at the end; the next
  // update draws it again.
  void clear();

 private:
  Console& mConsole;
  std::string mVerb;
  std::size_t mTotal;
  std::function<Clock::time_point()> mNow;
  Clock::time_point mStart;
  Clock::time_point mLastDrawn;
  std::size_t mDrawnLength = 0;
};

}  // namespace velmar::cli
