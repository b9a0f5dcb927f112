// Tests of the progress line: drawn after a second, throttled, padded, silent without a terminal.
#include "ProgressLine.h"

#include <gtest/gtest.h>

#include <sstream>

namespace velmar::cli {
namespace {

using namespace std::chrono_literals;

// The clock is injected, so every test sets the elapsed time by hand from a zero start point. The
// third Console argument tells the line whether stderr is a terminal.
class ProgressLineTest : public ::testing::Test {
 protected:
  ProgressLine::Clock::time_point now() const { return mStart + mElapsed; }

  std::ostringstream mOut;
  std::ostringstream mErr;
  Console mConsole{mOut, mErr, true};
  ProgressLine::Clock::time_point mStart{};
  std::chrono::milliseconds mElapsed{0};
};

// Nothing is drawn until a full second has passed. After that, a redraw happens only when at least
// 100 ms have passed since the last one: 1050 ms is skipped and 1200 ms is drawn. clear writes \r,
// spaces for the 28 characters of "extracting 4567/4567 entries", then \r. A second clear writes
// nothing.
TEST_F(ProgressLineTest, DrawsOnlyAfterASecondAndThrottlesRedraws) {
  ProgressLine progress(mConsole, "extracting", 4567, [this] { return now(); });
  mElapsed = 999ms;
  progress.update(10);
  EXPECT_EQ(mErr.str(), "") << "quick work shows no progress";
  mElapsed = 1000ms;
  progress.update(123);
  EXPECT_EQ(mErr.str(), "\rextracting 123/4567 entries");
  mElapsed = 1050ms;
  progress.update(124);
  EXPECT_EQ(mErr.str(), "\rextracting 123/4567 entries") << "no redraw within 100 ms";
  mElapsed = 1200ms;
  progress.update(4567);
  EXPECT_EQ(mErr.str(), "\rextracting 123/4567 entries\rextracting 4567/4567 entries");
  mErr.str("");
  progress.clear();
  EXPECT_EQ(mErr.str(), "\r" + std::string(28, ' ') + "\r");
  mErr.str("");
  progress.clear();
  EXPECT_EQ(mErr.str(), "") << "nothing left to clear";
}

// "testing 100/100 entries" has 23 characters and "testing 5/100 entries" has 21, so the shorter
// line gets two trailing spaces. The line is cleared to the longest length drawn.
TEST_F(ProgressLineTest, ShorterLinePadsOverTheLongerOneAndNoTerminalMeansNoOutput) {
  {
    ProgressLine progress(mConsole, "testing", 100, [this] { return now(); });
    mElapsed = 2s;
    progress.update(100);
    mElapsed = 3s;
    progress.update(5);  // e.g. after a restart of the count
    EXPECT_EQ(mErr.str(), "\rtesting 100/100 entries\rtesting 5/100 entries  ");
    mErr.str("");
  }
  EXPECT_EQ(mErr.str(), "\r" + std::string(23, ' ') + "\r") << "the destructor clears the line";

  mErr.str("");
  // Without a terminal, update and clear write nothing at all, even after ten seconds.
  Console notATerminal{mOut, mErr, false};
  ProgressLine silent(notATerminal, "testing", 100, [this] { return now(); });
  mElapsed = 10s;
  silent.update(50);
  silent.clear();
  EXPECT_EQ(mErr.str(), "");
}

}  // namespace
}  // namespace velmar::cli
