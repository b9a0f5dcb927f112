#include <QPlainTextEdit>
#include <QPushButton>

#include "mainwindow/Window1TestSupport.h"

namespace velmar::test {
namespace {

class Window1DownloadTest : public Window1Test {
 protected:
  void SetUp() override {
    Window1Test::SetUp();
    // Twice, as at start-up: the second load takes the folder the first one made.
    Module1::loadPrefs();
    Module1::loadPrefs();
    mDownloads = mApp + "/Downloads";
    ASSERT_EQ(Module1::DownloadPfad, mDownloads);
  }

  std::string shownPath(const Window1& window) const {
    return control<QPlainTextEdit>(window, "PfadDownload")->toPlainText().toStdString();
  }

  std::string mDownloads;
};

TEST_F(Window1DownloadTest, ChooseTakesTheDownloadsFolderInsideTheChosenOneAndStoresIt) {
  Window1& window = makeWindow();
  std::string elsewhere = makeFolder("elsewhere");
  mDialogs.folderAnswers.push_back(FolderItem::FromAbsolutePath(elsewhere));
  control<QPushButton>(window, "DownloadWahl")->click();

  ASSERT_EQ(mDialogs.folderRequests.size(), 1u);
  EXPECT_EQ(mDialogs.folderRequests[0].title, "Wählen Sie den Ordner 'Downloads'");
  EXPECT_EQ(shownPath(window), elsewhere + "/Downloads");
  EXPECT_EQ(Module1::downfolder.AbsolutePath(), elsewhere + "/Downloads");
  EXPECT_TRUE(exists(elsewhere + "/Downloads"));
  EXPECT_EQ(prefs().substr(0, prefs().find('\n')), "#Download " + elsewhere + "/Downloads");

  // Cancelling shows the path in force again and stores it unchanged.
  control<QPlainTextEdit>(window, "PfadDownload")->setPlainText("typed but not stored");
  mDialogs.folderAnswers.push_back(FolderItem());
  control<QPushButton>(window, "DownloadWahl")->click();
  EXPECT_EQ(shownPath(window), elsewhere + "/Downloads");
  EXPECT_EQ(prefs().substr(0, prefs().find('\n')), "#Download " + elsewhere + "/Downloads");
}

TEST_F(Window1DownloadTest, StoreKeepsTheTypedPathUncheckedForTheNextStart) {
  Window1& window = makeWindow();
  FolderItem inUse = Module1::downfolder;
  ASSERT_EQ(inUse.AbsolutePath(), mDownloads);
  const std::string typed = path("no such folder/Downloads");
  control<QPlainTextEdit>(window, "PfadDownload")->setPlainText(QString::fromStdString(typed));
  control<QPushButton>(window, "DownloadWahl2")->click();

  EXPECT_EQ(Module1::DownloadPfad, typed);
  EXPECT_EQ(prefs().substr(0, prefs().find('\n')), "#Download " + typed);
  EXPECT_EQ(Module1::downfolder, inUse) << "the folder in use changes at the next start";
  EXPECT_TRUE(mDialogs.calls.empty());
}

}  // namespace
}  // namespace velmar::test
