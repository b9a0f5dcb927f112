// Tests of the extraction progress line: each member counted once, AppleDouble companions not.
#include "ExtractProgress.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/MacFixtures.h"
#include "support/ZipArchiveTestSupport.h"
#include "support/ZipFixture.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"

namespace velmar::cli {
namespace {

TEST(ExtractProgressTest, CountsEachMemberOnceAndNotItsAppleDoubleCompanion) {
  std::string big;
  for (int i = 0; i < 5000; ++i) big += "line " + std::to_string(i) + "\n";  // reported in several steps
  // The archive holds the monitor, which writes to the console and reads
  // the clock until the archive goes: both must outlive it.
  std::ostringstream out;
  std::ostringstream err;
  Console console{out, err, true};
  // Every reading of the clock is a second later, so each count is drawn.
  ProgressLine::Clock::time_point now{};
  ZipArchive archive;
  ASSERT_TRUE(testing::openBytes(archive, testing::ZipFixture()
                                              .add("a.txt", big)
                                              .add("__MACOSX/._a.txt", testing::appleDouble({}))
                                              .add("b.txt", "b")
                                              .bytes()));
  ASSERT_EQ(archive.EntryCount(), 2);

  auto progress = std::make_shared<ExtractProgress>(console, 2, [&now] { return now += std::chrono::seconds(1); });
  archive.SetProgressMonitor(progress);
  ASSERT_TRUE(archive.Entry(1)->Extract(true).has_value());
  ASSERT_TRUE(archive.Entry(2)->Extract(true).has_value());
  EXPECT_EQ(err.str(), "\rextracting 1/2 entries\rextracting 2/2 entries");
}

}  // namespace
}  // namespace velmar::cli
