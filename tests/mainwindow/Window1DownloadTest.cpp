// Tests of the main window's Downloads folder choice and of "laden" against the loopback update server.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "mainwindow/Window1TestSupport.h"
#include "support/qt/LoopbackUpdateServer.h"
#include "views/DirViewList.h"
#include "zip/ZipFormat.h"

namespace velmar::test {
namespace {

// Where the central directory of an archive without comment starts: the
// members' local headers and data lie before it.
std::size_t membersEnd(const std::string& archive) {
  const auto* end =
      reinterpret_cast<const unsigned char*>(archive.data() + archive.size() - ZipFormat::kEndOfCentralDirSize);
  std::size_t start = 0;
  for (int i = 3; i >= 0; --i) start = start << 8 | end[ZipFormat::kEndDirectoryStartOffset + i];
  return start;
}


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

  // The names the Downloads tree shows inside the Downloads folder, once opened.
  static std::vector<std::string> treeNames(const Window1& window) {
    QTreeWidgetItem* downloads = control<QTreeWidget>(window, "DirView1")->topLevelItem(0);
    if (downloads != nullptr) downloads->setExpanded(true);
    std::vector<std::string> names;
    for (int i = 0; downloads != nullptr && i < downloads->childCount(); ++i) {
      names.push_back(downloads->child(i)->text(0).toStdString());
    }
    return names;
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
  QTreeWidgetItem* treeRoot = control<QTreeWidget>(window, "DirView1")->topLevelItem(0);
  ASSERT_NE(treeRoot, nullptr);
  EXPECT_EQ(DirViewList::itemOf(treeRoot).AbsolutePath(), elsewhere + "/Downloads") << "the tree shows the choice at once";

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

TEST_F(Window1DownloadTest, LadenOffersTheSelectedProgramsArchiveAndDownloadsIt) {
  LoopbackUpdateServer server(path("server"));
  Window1& window = makeWindow(PlatformVariant::Mac);
  window.Event_Open();
  Prgr(window, 0)->click();
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"VelmarMac.zip ist nicht vorhanden."});
  mDialogs.messages.clear();
  mDialogs.dialogAnswers.push_back(DialogButton::Action);
  control<QPushButton>(window, "DownloadOstu1")->click();

  ASSERT_EQ(mDialogs.dialogRequests.size(), 1u);
  EXPECT_EQ(mDialogs.dialogRequests[0].message, "Programm verfügbar");
  EXPECT_EQ(mDialogs.dialogRequests[0].explanation,
            "VelmarMac.zip (5.2.1) :\nZeugnisbemerkungen mit neuen Bausteinen für die Klassen 5 bis 10.");
  EXPECT_EQ(mDialogs.dialogParents[0], &window);
  // Shown anew at once: the transfer has begun, or on a fast loopback ended already.
  ASSERT_TRUE(waitUntil([&] { return !treeNames(window).empty(); }));
  const std::vector<std::string> shown = treeNames(window);
  EXPECT_TRUE(shown == std::vector<std::string>{"VelmarMac.zip.part"} || shown == std::vector<std::string>{"VelmarMac.zip"})
      << (shown.empty() ? std::string("nothing") : shown.front());

  ASSERT_TRUE(waitUntil([this] { return !mDialogs.messages.empty(); }));
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Download erfolgreich."});
  // Listing rewrites the directory (companions go last), so the members are compared.
  const std::string served = server.archiveBytes("VelmarMac.zip");
  const std::size_t directoryStart = membersEnd(served);
  EXPECT_EQ(contents(mDownloads + "/VelmarMac.zip").substr(0, directoryStart), served.substr(0, directoryStart));
  EXPECT_EQ(treeNames(window), std::vector<std::string>{"VelmarMac.zip"});
  // And listed at once, its single top folder opened.
  const QTreeWidget* list = control<QTreeWidget>(window, "theList");
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(0), "VelmarMac");
  EXPECT_TRUE(list->topLevelItem(0)->isExpanded());

  // Once more, declined: the name does not get a second "Mac".
  mDialogs.dialogAnswers.push_back(DialogButton::Cancel);
  control<QPushButton>(window, "DownloadOstu1")->click();
  ASSERT_EQ(mDialogs.dialogRequests.size(), 2u);
  EXPECT_EQ(mDialogs.dialogRequests[1].explanation.rfind("VelmarMac.zip (5.2.1) :", 0), 0u);
  EXPECT_EQ(Module1::downloadName, "VelmarMac");
  closeAllWindows();
}

TEST_F(Window1DownloadTest, LadenOnTheWindowsVariantAsksForThePlainName) {
  LoopbackUpdateServer server(path("server"));
  Window1& window = makeWindow(PlatformVariant::Windows);
  Prgr(window, 3)->click();
  mDialogs.dialogAnswers.push_back(DialogButton::Cancel);
  control<QPushButton>(window, "DownloadOstu1")->click();

  ASSERT_EQ(mDialogs.dialogRequests.size(), 1u);
  EXPECT_EQ(mDialogs.dialogRequests[0].explanation.rfind("Sarvik.zip (1.9.3) :", 0), 0u);
}

}  // namespace
}  // namespace velmar::test
