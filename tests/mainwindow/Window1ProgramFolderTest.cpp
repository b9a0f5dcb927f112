// Tests of the main window's program folder: choosing, storing a typed path, the "Ordnerstruktur" window.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <filesystem>

#include "mainwindow/Window1TestSupport.h"
#include "views/Window11.h"

namespace velmar::test {
namespace {

// Checks the main window's program-folder controls. PushButton3 opens the structure window
// Window11 on the parent of the shown path. ProgrammWahl picks a folder through the scripted
// folder dialog and stores it, and ProgrammWahl2 stores the typed path as it stands. The fixture
// closes any visible Window11 and flushes deferred deletions before the base tear-down. Stored
// paths are checked both in Module1's globals and in the prefs text.
class Window1ProgramFolderTest : public Window1Test {
 protected:
  void TearDown() override {
    if (Window11* open = openWindow11()) open->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Window1Test::TearDown();
  }

  static Window11* openWindow11() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<Window11*>(widget);
      // Only a visible window counts, so one that was closed but not yet deleted is passed over.
      if (window && window->isVisible()) return window;
    }
    return nullptr;
  }

  static void showProgramPath(Window1& window, const std::string& text) {
    control<QPlainTextEdit>(window, "PfadProgramm")->setPlainText(QString::fromStdString(text));
  }
};

TEST_F(Window1ProgramFolderTest, FolderChosenInTheStructureWindowIsShownButNotStored) {
  makeFolder("Programme/Velmar");
  std::string other = makeFolder("Programme/Andere");
  Module1::VelmarPfad = path("Programme/Velmar");
  Window1& window = makeWindow();
  showProgramPath(window, Module1::VelmarPfad);
  control<QPushButton>(window, "PushButton3")->click();

  // showitem points at the parent of the shown path, "Programme".
  EXPECT_EQ(Module1::showitem.AbsolutePath(), path("Programme"));
  // QPointer turns null if the window is deleted, so the later check does not read a destroyed
  // object.
  QPointer<Window11> structure = openWindow11();
  ASSERT_NE(structure, nullptr);
  // The choice is made by setting showitem and calling the double-click handler directly.
  Module1::showitem = FolderItem(other);
  structure->DirView1_DoubleClick();

  EXPECT_EQ(control<QPlainTextEdit>(window, "PfadProgramm")->toPlainText().toStdString(), other);
  EXPECT_EQ(control<QLineEdit>(window, "ProgrOrdnerName")->text(), "Andere");
  EXPECT_EQ(Module1::VelmarPfad, path("Programme/Velmar")) << "stored only by \"sichern\"";
  EXPECT_FALSE(structure->isVisible());
}

TEST_F(Window1ProgramFolderTest, APathThatNamesNothingOpensNoWindow) {
  Window1& window = makeWindow();
  // Neither an empty path nor a path that names nothing opens the window or shows a dialog.
  for (const std::string& text : {std::string(), path("vanished")}) {
    showProgramPath(window, text);
    control<QPushButton>(window, "PushButton3")->click();
    EXPECT_EQ(openWindow11(), nullptr) << text;
  }
  EXPECT_TRUE(mDialogs.calls.empty());
}

struct ChoiceCase {
  const char* name;
  const char* chosen;  // under the scratch folder; "" cancels
  const char* result;  // the program folder afterwards
};

TEST_F(Window1ProgramFolderTest, ChooseTakesAFolderNamedLikeTheProgramOrOneInsideTheChoice) {
  // The cases run in order on one window. A name matching "Velmar" in any letter case is taken as
  // it is. Another folder gets a Velmar folder inside it, made if it is missing. Cancelling keeps
  // the previous case's folder.
  const ChoiceCase cases[] = {
      {"named like the program, in another letter case", "Schule/VELMAR", "Schule/VELMAR"},
      {"another folder: a new folder inside it", "Schule/Andere", "Schule/Andere/Velmar"},
      {"another folder: the one inside it", "Schule/Fach", "Schule/Fach/Velmar"},
      {"cancelled", "", "Schule/Fach/Velmar"},
  };
  makeFolder("Schule/VELMAR");
  makeFolder("Schule/Andere");
  makeFolder("Schule/Fach/Velmar");
  Window1& window = makeWindow();
  // Program 0 is selected first, so the dialog title and the prefs line name Velmar.
  Prgr(window, 0)->click();
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    mDialogs.folderRequests.clear();
    // An empty FolderItem is the dialog's answer for a cancel.
    mDialogs.folderAnswers.push_back(*c.chosen ? FolderItem(path(c.chosen)) : FolderItem());
    control<QPushButton>(window, "ProgrammWahl")->click();

    ASSERT_EQ(mDialogs.folderRequests.size(), 1u);
    EXPECT_EQ(mDialogs.folderRequests[0].title, "Wählen Sie den Ordner Velmar ");
    EXPECT_EQ(mDialogs.folderRequests[0].actionCaption, "Auswählen");
    EXPECT_EQ(Module1::VelmarPfad, path(c.result));
    EXPECT_TRUE(FolderItem(path(c.result)).IsFolder());
    EXPECT_EQ(control<QPlainTextEdit>(window, "PfadProgramm")->toPlainText().toStdString(), path(c.result));
    EXPECT_EQ(control<QLineEdit>(window, "ProgrOrdnerName")->text().toStdString(),
              std::filesystem::path(c.result).filename().string());
    // The prefs hold the folder as a line "#Velmar " followed by the path.
    EXPECT_NE(prefs().find("#Velmar " + path(c.result) + "\n"), std::string::npos);
  }
}

TEST_F(Window1ProgramFolderTest, StoreKeepsTheTypedPathUncheckedForTheSelectedProgram) {
  Window1& window = makeWindow();
  // With no program selected, storing only asks for a program and writes no prefs file.
  showProgramPath(window, "/no/such/folder");
  control<QPushButton>(window, "ProgrammWahl2")->click();
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Bitte ein Programm wählen."});
  EXPECT_FALSE(exists(prefsPath()));

  // Radio button 3 stores into SarvikPfad and sets wahl to 3, keeping a path that does not exist.
  Prgr(window, 3)->click();
  showProgramPath(window, "/no/such/folder");
  control<QPushButton>(window, "ProgrammWahl2")->click();
  EXPECT_EQ(Module1::SarvikPfad, "/no/such/folder");
  EXPECT_EQ(Module1::wahl, 3);
  EXPECT_NE(prefs().find("#Sarvik /no/such/folder\n"), std::string::npos);
}

}  // namespace
}  // namespace velmar::test
