// Downloads that end early: resumed by themselves, after "Abbruch", stalled, given up.
#include <gtest/gtest.h>

#include <QPushButton>
#include <chrono>
#include <set>

#include "update/DownloadTestSupport.h"

namespace velmar::test {
namespace {

using AfterCut = demo::ArchiveBehaviour::AfterCut;

// Downloads that end early: dropped, stalled, cancelled.
class DownloadResumeTest : public DownloadTest {
 protected:
  // The server cuts the transfer at half the archive's byte count.
  std::uint64_t half() const { return mServer->archiveBytes(kArchive).size() / 2; }
  demo::DemoUpdateServer& server() { return mServer->server(); }
  // The server's log of each archive request, with its Range and If-Range headers and the status
  // it answered.
  std::vector<demo::ArchiveRequest> requests() { return server().ArchiveRequests(); }
  std::string plainUrl() const { return mServer->archiveUrl(kArchive); }

  // Abbruch clicks the window's button; ProgramClosed destroys the updater during the transfer.
  enum class EarlyEnd { Abbruch, ProgramClosed };

  // Starts a download that the server stalls at half, waits for that half,
  // and ends it.
  void endAtHalf(EarlyEnd how) {
    // WaitForStop keeps the connection open without sending more, so the download hangs at half
    // until it is ended.
    server().CutNextArchive(half(), AfterCut::WaitForStop);
    startDownload(plainUrl(), checksum());
    auto* progress = wAutoUpdate::existing()->findChild<QLabel*>("stProgress");
    // The text holds " von " once progress with a known total arrives.
    ASSERT_TRUE(waitUntil([&] { return progress->text().contains(" von "); }));
    if (how == EarlyEnd::Abbruch) {
      wAutoUpdate::existing()->findChild<QPushButton*>("btnCancel")->click();
      EXPECT_FALSE(mUpdater->IsDownloading());
      EXPECT_EQ(wAutoUpdate::existing(), nullptr);
    } else {
      // Destroying the updater stands in for quitting the program in the middle of a download.
      mUpdater.reset();
    }
  }
};

TEST_F(DownloadResumeTest, ADroppedConnectionIsResumedByItself) {
  struct Case {
    const char* name;
    bool serverHonoursRanges;
    int resumedStatus;
  };
  const Case cases[] = {
      {"the rest with Range", true, 206},
      {"no range support: from the start", false, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old archive is put back for each case, since the previous case replaced it.
    makeFile("Downloads/VelmarMac.zip", kOldArchive);
    mDialogs.messages.clear();
    server().SetRangeSupport(c.serverHonoursRanges);
    const std::size_t before = requests().size();
    server().CutNextArchive(half(), AfterCut::Close);
    download(plainUrl(), checksum());

    expectArchiveReplaced();
    const std::vector<demo::ArchiveRequest> seen = requests();
    // Exactly two requests: the first one, cut at half, and one resume.
    ASSERT_EQ(seen.size(), before + 2);
    EXPECT_EQ(seen[before].range, "");
    // The resume asks for the rest from the cut, e.g. a half of N bytes gives "bytes=N-".
    EXPECT_EQ(seen.back().range, "bytes=" + std::to_string(half()) + "-");
    // The validator is sent with If-Range, so a changed file is answered with all of it.
    EXPECT_FALSE(seen.back().ifRange.empty());
    // 206 when the server sends only the rest, 200 when it ignores ranges and sends everything
    // again.
    EXPECT_EQ(seen.back().status, c.resumedStatus);
  }
}

TEST_F(DownloadResumeTest, AnEarlyEndKeepsWhatCameAndTheNextDownloadContinuesIt) {
  struct Case {
    const char* name;
    EarlyEnd end;
    bool fileChangedOnTheServer;
    int nextStatus;
  };
  const Case cases[] = {
      {"Abbruch, same file: the rest", EarlyEnd::Abbruch, false, 206},
      {"Abbruch, changed ETag: from the start", EarlyEnd::Abbruch, true, 200},
      {"program closed, same file: the rest", EarlyEnd::ProgramClosed, false, 206},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeFile("Downloads/VelmarMac.zip", kOldArchive);
    mDialogs.messages.clear();
    endAtHalf(c.end);
    expectOldArchiveKept();
    // The part file holds exactly the bytes that came before the end.
    EXPECT_EQ(contents(partFile()), mServer->archiveBytes(kArchive).substr(0, half()));
    // The companion file keeps the record the next download needs to continue.
    EXPECT_TRUE(exists(companion()));
    EXPECT_TRUE(mDialogs.messages.empty());

    // A new validator makes If-Range fail, so the Range sent below is answered with the whole
    // file.
    if (c.fileChangedOnTheServer) server().ChangeArchiveVersions();
    download(plainUrl(), checksum());

    expectArchiveReplaced();
    const demo::ArchiveRequest last = requests().back();
    EXPECT_EQ(last.range, "bytes=" + std::to_string(half()) + "-");
    EXPECT_EQ(last.status, c.nextStatus);
  }
}

// The redirect fault gives a different address from the recorded one, so the kept half is not
// continued.
TEST_F(DownloadResumeTest, ADownloadOfAnotherAddressStartsAfresh) {
  endAtHalf(EarlyEnd::Abbruch);
  download(mServer->archiveUrl(kArchive, "/fault/archive/redirect"));

  expectArchiveReplaced();
  EXPECT_EQ(requests().back().range, "");
}

TEST_F(DownloadResumeTest, KeptBytesThatCannotBeContinuedAreReplaced) {
  const std::string kept = "bytes of an earlier try";
  struct Case {
    const char* name;
    std::string companion;
  };
  // The companion holds three lines, address, validator and length; each case spoils one of them
  // or leaves no such record.
  const Case cases[] = {
      {"no record", "a line\n"},
      {"another address", "http://127.0.0.1:1/archives/VelmarMac.zip\n\"v\"\n9999\n"},
      {"no validator", plainUrl() + "\n\n9999\n"},
      {"length not a number", plainUrl() + "\n\"v\"\nviel\n"},
      {"as long as the whole file", plainUrl() + "\n\"v\"\n" + std::to_string(kept.size()) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeFile("Downloads/VelmarMac.zip", kOldArchive);
    makeFile("Downloads/VelmarMac.zip.part", kept);
    makeFile("Downloads/VelmarMac.zip.part.resume", c.companion);
    mDialogs.messages.clear();
    download(plainUrl(), checksum());

    expectArchiveReplaced();
    EXPECT_EQ(requests().back().range, "");
  }
}

TEST_F(DownloadResumeTest, AStallLongerThanTheLimitShowsTheErrorWithoutNewTries) {
  DownloadSettings settings = cAutoUpdate::CurrentDownloadSettings();
  // Lowered to 300 ms so the stall ends the test quickly.
  settings.stallLimit = std::chrono::milliseconds(300);
  cAutoUpdate::SetDownloadSettings(settings);
  server().CutNextArchive(half(), AfterCut::WaitForStop);
  download(plainUrl());

  EXPECT_EQ(progressTitle().toStdString(), "Fehler 102 aufgetreten.");
  expectOldArchiveKept();
  EXPECT_TRUE(exists(companion())) << "what came is kept for the next download";
  // One request only: a stall is reported at once and not retried.
  EXPECT_EQ(requests().size(), 1u);
  EXPECT_TRUE(mDialogs.messages.empty());
}

TEST_F(DownloadResumeTest, AConnectionThatKeepsDroppingGivesUpAfterThreeReconnects) {
  // Every answer of this fault ends at half of what it was to send.
  download(mServer->archiveUrl(kArchive, "/fault/archive/drop"));

  EXPECT_EQ(progressTitle().toStdString(), "Fehler 102 aufgetreten.");
  expectOldArchiveKept();
  // Qt itself may send a request once more on a connection that closed at
  // once; the updater's own tries are those that ask for new ranges.
  std::set<std::string> ranges;
  for (const demo::ArchiveRequest& request : requests()) ranges.insert(request.range);
  // Four distinct ranges: the first request and three reconnects, each asking from where the last
  // one stopped.
  EXPECT_EQ(ranges.size(), 4u);
  EXPECT_TRUE(mDialogs.messages.empty());
}

TEST_F(DownloadResumeTest, ReconnectingIsShownAndAbbruchEndsThePause) {
  DownloadSettings settings = cAutoUpdate::CurrentDownloadSettings();
  // Ten minutes, shown in the title as 600 s, long enough that only Abbruch can end the pause.
  settings.firstRetryPause = std::chrono::minutes(10);
  cAutoUpdate::SetDownloadSettings(settings);
  server().CutNextArchive(half(), AfterCut::Close);
  startDownload(plainUrl());
  ASSERT_TRUE(waitUntil([] { return progressTitle().startsWith("Verbindung unterbrochen"); }));
  EXPECT_EQ(progressTitle().toStdString(), "Verbindung unterbrochen, neuer Versuch 1 von 3 in 600 s …");
  EXPECT_TRUE(mUpdater->IsDownloading());

  wAutoUpdate::existing()->findChild<QPushButton*>("btnCancel")->click();

  EXPECT_FALSE(mUpdater->IsDownloading());
  expectOldArchiveKept();
  EXPECT_TRUE(exists(partFile()));
  // Abbruch during the pause sends no reconnect and keeps the part file.
  EXPECT_EQ(requests().size(), 1u);
}

}  // namespace
}  // namespace velmar::test
