// Tests of the add monitor: the members counted and a failed item reported under its argument.
#include "AddProgress.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "platform/BinaryStream.h"
#include "tools/CliTestSupport.h"
#include "zip/ZipArchive.h"

namespace velmar::cli {
namespace {

class AddProgressTest : public test::SandboxTest {};

TEST_F(AddProgressTest, CountsMembersAndReportsAFailedItemUnderTheArgumentSoTheWalkGoesOn) {
  makeFolder("src");
  ASSERT_EQ(::mkfifo(path("src/pipe").c_str(), 0644), 0);
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + "\n";  // reported in several steps
  writeFile("src/sub/b.txt", big);
  // The archive holds the monitor, which writes to the console and reads
  // the clock until the archive goes: both must outlive it.
  std::ostringstream out;
  std::ostringstream err;
  Console console{out, err, true};
  // Every reading of the clock is a second later, so each count is drawn.
  ProgressLine::Clock::time_point now{};
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(BinaryStream::OverMemory(""), true, ZipArchive::EncodedAsUnicode(), false, true));

  auto progress = std::make_shared<AddProgress>(console, 2, [&now] { return now += std::chrono::seconds(1); });
  archive.SetProgressMonitor(progress);
  const FolderItem src = FolderItem::FromAbsolutePath(path("src"));
  progress->startArgument("given/", src);
  ASSERT_GT(archive.AddItemToRoot(src, ZipArchive::kMacModeForksAsMacBinary, true), 0);
  EXPECT_TRUE(archive.AddFolderContents(src, "src", ZipArchive::kMacModeForksAsMacBinary, 0, false));

  // Files come before subfolders, so the pipe fails first.
  const std::string line1 = "\radding 1/2 entries";
  const std::string cleared = "\r" + std::string(18, ' ') + "\r";
  const std::string failure = "given/pipe: Only files, folders and symbolic links can be stored\n";
  const std::string line2 = "\radding 2/2 entries";
  EXPECT_EQ(err.str().substr(0, line1.size() + cleared.size() + failure.size() + line2.size()),
            line1 + cleared + failure + line2);
  EXPECT_TRUE(err.str().ends_with(line2 + line2)) << "redrawn while the big member is written";
  EXPECT_EQ(progress->failureCount(), 1u);
  EXPECT_EQ(archive.AllEntriesAsRawPaths(), (std::vector<std::string>{"src/", "src/sub/", "src/sub/b.txt"}));
}

}  // namespace
}  // namespace velmar::cli
