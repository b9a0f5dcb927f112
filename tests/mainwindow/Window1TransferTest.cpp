// Tests of "übertragen": an extra item copied by hand into the program folder, or nothing when it cannot be.
#include <sys/stat.h>

#include <QPlainTextEdit>
#include <QTreeWidgetItemIterator>

#include "mainwindow/Window1StepsTestSupport.h"

namespace velmar::test {
namespace {

// Checks "übertragen", reached through the Installiere1 button or install1. An item one level
// below the extracted program folder in Downloads replaces the item of that name in the program
// folder. SetUp gives both sides a Bausteine folder with different files, so a whole replacement
// drops alt.txt and a failed one keeps it. Results are read from the scripted dialogs and the
// files.
class Window1TransferTest : public Window1StepsTest {
 protected:
  void SetUp() override {
    Window1StepsTest::SetUp();
    makeFolder("app/Downloads/VelmarMac/Bausteine");
    makeFolder("Programme/Velmar/Bausteine");
    makeFile("app/Downloads/VelmarMac/Bausteine/neu.txt", "new block");
    makeFile("app/Downloads/VelmarMac/Bausteine/zwei.txt", "second block");
    makeFile("Programme/Velmar/Bausteine/alt.txt", "old block");
  }
};

TEST_F(Window1TransferTest, TheSelectedFolderReplacesTheOldOneWhole) {
  Window1& window = windowWith(0);
  selectInDownloads(window, {"VelmarMac", "Bausteine"});
  click(window, "Installiere1");
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Bausteine erfolgreich kopiert."});
  // The two trees are equal only if alt.txt is gone and both new files were copied.
  EXPECT_EQ(contentsBelow(path("Programme/Velmar")), contentsBelow(mDownloads + "/VelmarMac"));
}

TEST_F(Window1TransferTest, AnItemTwoLevelsDownTransfersNothingAndSaysNothing) {
  Window1& window = windowWith(0);
  // neu.txt lies two levels below VelmarMac, so nothing is copied and nothing is said.
  selectInDownloads(window, {"VelmarMac", "Bausteine", "neu.txt"});
  click(window, "Installiere1");
  EXPECT_TRUE(mDialogs.calls.empty());
  EXPECT_FALSE(exists(path("Programme/Velmar/neu.txt")));
  EXPECT_EQ(contents(path("Programme/Velmar/Bausteine/alt.txt")), "old block");
}

TEST_F(Window1TransferTest, ATrailingSeparatorIsDropped) {
  Window1& window = windowWith(0);
  // install1 takes the item's name; the trailing ':' is removed before the copy.
  window.install1("Bausteine:");
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Bausteine erfolgreich kopiert."});
  EXPECT_EQ(contents(path("Programme/Velmar/Bausteine/neu.txt")), "new block");
}

TEST_F(Window1TransferTest, WithoutTheProgramFolderNothingIsCopied) {
  // The program folder does not exist and is not made, so the copy reports an error.
  Module1::VelmarPfad = path("Programme/nowhere");
  Window1& window = windowWith(0);
  window.install1("Bausteine");
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Kopierfehler"});
  EXPECT_FALSE(exists(path("Programme/nowhere")));
}

TEST_F(Window1TransferTest, AFailedCopyKeepsTheOldItem) {
  // A FIFO among the source files makes the copy fail, and the old Bausteine must stay as it was.
  ASSERT_EQ(::mkfifo((mDownloads + "/VelmarMac/Bausteine/pipe").c_str(), 0644), 0);
  const auto before = contentsBelow(path("Programme/Velmar"));
  Window1& window = windowWith(0);
  window.install1("Bausteine");
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Kopierfehler"});
  EXPECT_EQ(contentsBelow(path("Programme/Velmar")), before);
}

TEST_F(Window1TransferTest, NothingHappensWithoutPathOrProgram) {
  // A new window has no program selected, so install1 does nothing and says nothing.
  Window1& window = makeWindow();
  window.install1("Bausteine");
  EXPECT_TRUE(mDialogs.calls.empty());

  Prgr(window, 0)->click();
  mDialogs.messages.clear();
  // With the path field empty, the button only asks for the program folder's path.
  control<QPlainTextEdit>(window, "PfadProgramm")->clear();
  click(window, "Installiere1");
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Bitte den Pfad zum Programmordner wählen."});
  EXPECT_EQ(contents(path("Programme/Velmar/Bausteine/alt.txt")), "old block");
}

}  // namespace
}  // namespace velmar::test
