// A Downloads folder, program folders and archives for the tests of the window's three steps.
#pragma once

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "mainwindow/Window1TestSupport.h"
#include "platform/Yield.h"
#include "support/ZipArchiveTestSupport.h"
#include "views/DirViewList.h"
#include "views/ProgressWindow.h"
#include "zip/ZipArchive.h"

namespace velmar::test {

// Every file and link below a folder, by relative path: a file's bytes, a
// link's target after "-> ", a folder as "/". Compared whole, it shows any
// file added, lost or changed.
inline std::map<std::string, std::string> contentsBelow(const std::string& folder) {
  std::map<std::string, std::string> found;
  namespace fs = std::filesystem;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), folder).string();
    if (it->is_symlink()) {
      found[relative] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      found[relative] = "/";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      found[relative].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return found;
}

// The Downloads folder "app/Downloads" in use, the program folders under
// "Programme" stored (the folder "Programme" made, the program folders not), and no progress window delay, so every
// step's progress window appears at the first turn of the event loop.
class Window1StepsTest : public Window1Test {
 protected:
  void SetUp() override {
    Window1Test::SetUp();
    mDownloads = makeFolder("app/Downloads");
    Module1::DownloadPfad = mDownloads;
    Module1::downfolder = FolderItem(mDownloads);
    makeFolder("Programme");
    Module1::VelmarPfad = path("Programme/Velmar");
    Module1::QuindelPfad = path("Programme/Quindel");
    ProgressWindow::setShowDelay(std::chrono::milliseconds(0));
  }

  void TearDown() override {
    SetYieldHook({});
    ProgressWindow::setShowDelay(ProgressWindow::kShowDelay);
    Window1Test::TearDown();
  }

  // A window with the program of that radio button selected; what the
  // selection said about its archive is forgotten.
  Window1& windowWith(int program, PlatformVariant variant = PlatformVariant::Mac) {
    Window1& window = makeWindow(variant);
    Prgr(window, program)->click();
    mDialogs.messages.clear();
    mDialogs.calls.clear();
    return window;
  }

  static void click(const Window1& window, const char* button) { control<QPushButton>(window, button)->click(); }

  // The visible progress window, if any.
  static ProgressWindow* progressWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<ProgressWindow*>(widget);
      if (window != nullptr && window->isVisible()) return window;
    }
    return nullptr;
  }

  // Runs the event loop at every yield of the work and, once the progress
  // window shows, first runs beforeCancel (if any), then presses "Abbruch"
  // as the user would. Counts the windows seen.
  void cancelFromTheProgressWindow(std::function<void()> beforeCancel = {}) {
    SetYieldHook([this, beforeCancel] {
      QCoreApplication::processEvents();
      ProgressWindow* window = progressWindow();
      if (window == nullptr || window->cancelled()) return;
      ++mProgressWindowsSeen;
      if (beforeCancel) beforeCancel();
      QTest::mouseClick(window->findChild<QPushButton*>("Abbruch"), Qt::LeftButton);
    });
  }

  // Selects the row of that name in the Downloads tree, opening the folders on the way.
  static void selectInDownloads(const Window1& window, const std::vector<QString>& path) {
    auto* tree = window.findChild<DirViewList*>("DirView1");
    tree->scanDir(Module1::downfolder);
    QTreeWidgetItem* row = tree->topLevelItem(0);
    for (const QString& name : path) {
      row->setExpanded(true);
      QTreeWidgetItem* found = nullptr;
      for (int i = 0; i < row->childCount(); ++i)
        if (row->child(i)->text(0) == name) found = row->child(i);
      ASSERT_NE(found, nullptr) << name.toStdString();
      row = found;
    }
    tree->setCurrentItem(row);
  }

  // An archive of the folder's contents, written by the package itself.
  static void writeArchive(const std::string& archive, const std::string& folder) {
    ZipArchive writer;
    ASSERT_TRUE(writer.Open(FolderItem(archive), true)) << writer.ErrorMessage();
    ASSERT_TRUE(writer.AddFolderContents(FolderItem(folder), "", ZipArchive::kMacModePlain, 0, true))
        << writer.ErrorMessage();
    ASSERT_TRUE(writer.Close()) << writer.ErrorMessage();
  }

  // The same by Info-ZIP zip, run from the folder.
  static void zipArchive(const std::string& archive, const std::string& folder) {
    const testing::ToolResult zipped = testing::runTool("cd '" + folder + "' && zip -qr '" + archive + "' .");
    ASSERT_EQ(zipped.status, 0) << zipped.output;
  }

  std::string mDownloads;
  int mProgressWindowsSeen = 0;
};

}  // namespace velmar::test
