// The progress line on a terminal's stderr: drawn after a second, redrawn in place, cleared before messages.
#include "ProgressLine.h"

#include <utility>

namespace velmar::cli {

ProgressLine::ProgressLine(Console& console, std::string verb, std::size_t total,
                           std::function<Clock::time_point()> now)
    : mConsole(console), mVerb(std::move(verb)), mTotal(total), mNow(std::move(now)), mStart(mNow()) {}

void ProgressLine::update(std::size_t done) {
  if (!mConsole.errIsTerminal) return;
  const Clock::time_point now = mNow();
  if (now - mStart < kDelay) return;
  if (mDrawnLength > 0 && now - mLastDrawn < kRedrawInterval) return;
  const std::string line =
      mVerb + " " + std::to_string(done) + "/" + std::to_string(mTotal) + " entries";
  // Padding covers the rest of a longer line drawn before.
  const std::size_t padding = mDrawnLength > line.size() ? mDrawnLength - line.size() : 0;
  mConsole.err << '\r' << line << std::string(padding, ' ') << std::flush;
  mDrawnLength = line.size() + padding;
  mLastDrawn = now;
}

void ProgressLine::clear() {
  if (mDrawnLength == 0) return;
  mConsole.err << '\r' << std::string(mDrawnLength, ' ') << '\r' << std::flush;
  mDrawnLength = 0;
}

}  // namespace velmar::cli
