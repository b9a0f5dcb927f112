// Tests of the main window's program choice, and of the Downloads folder it shows on opening.
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTreeWidget>

#include "mainwindow/Window1TestSupport.h"
#include "views/DirViewList.h"

namespace velmar::test {
namespace {

// A field name may belong to a multi-line or a single-line text field, so the multi-line kind is
// tried first.
std::string shown(const Window1& window, const char* name) {
  if (auto* area = window.findChild<QPlainTextEdit*>(QString::fromUtf8(name))) return area->toPlainText().toStdString();
  return window.findChild<QLineEdit*>(QString::fromUtf8(name))->text().toStdString();
}

// Distinct folder globals let every program's path be told apart; SarvikPfad holds the Dalvory
// path.
class Window1CatalogueTest : public Window1Test {
 protected:
  void SetUp() override {
    Window1Test::SetUp();
    Module1::VelmarPfad = "/programs/Velmar";
    Module1::QuindelPfad = "/programs/Quindel";
    Module1::LomesPfad = "/programs/Lomesta";
    Module1::SarvikPfad = "/programs/Dalvory";
    Module1::FennickPfad = "/programs/Fennicka";
  }
};

// One radio button by index, with the caption, the download name, the folder shown, the catalogue
// number and the archive key expected on each platform variant.
struct SelectionCase {
  int index;
  const char* caption;
  const char* downloadName;
  const char* folder;
  const char* number;
  const char* macKey;
  const char* windowsKey;
};

// Dalvory is the one whose caption and download name differ.
const SelectionCase kSelections[] = {
    {3, "Dalvory", "Sarvik", "/programs/Dalvory", "39", "url40", "url39"},
    {0, "Velmar", "Velmar", "/programs/Velmar", "21", "url22", "url21"},
    {1, "Quindel", "Quindel", "/programs/Quindel", "41", "url42", "url41"},
    {2, "Lomesta", "Lomesta", "/programs/Lomesta", "13", "url14", "url13"},
    {5, "Fennicka", "Fennick", "/programs/Fennicka", "60", "url61", "url60"},
};

// Every click sets wahl to the button's index, shows the download name and folder, and picks the
// key for the window's variant; index 4 is skipped.
TEST_F(Window1CatalogueTest, ClickingAProgramSetsUpItsEntryOnEitherVariant) {
  for (PlatformVariant variant : {PlatformVariant::Mac, PlatformVariant::Windows}) {
    Window1& window = makeWindow(variant);
    for (const SelectionCase& expected : kSelections) {
      SCOPED_TRACE(std::string(expected.caption) + " on " + variantName(variant));
      QRadioButton* radio = Prgr(window, expected.index);
      ASSERT_EQ(radio->text().toStdString(), expected.caption);
      radio->click();

      EXPECT_EQ(Module1::wahl, expected.index);
      EXPECT_EQ(Module1::downloadName, expected.downloadName);
      EXPECT_EQ(shown(window, "ProgrOrdnerName"), expected.downloadName);
      EXPECT_EQ(shown(window, "PfadProgramm"), expected.folder);
      EXPECT_EQ(window.catalogueNumber(), expected.number);
      EXPECT_EQ(window.archiveKey(), variant == PlatformVariant::Mac ? expected.macKey : expected.windowsKey);
    }
  }
}

TEST_F(Window1CatalogueTest, AnEmptyFolderGlobalEmptiesTheProgramPath) {
  Window1& window = makeWindow();
  Prgr(window, 0)->click();
  // Cleared after the window exists, so the empty path shows that the folder is read at click
  // time.
  Module1::SarvikPfad.clear();
  Prgr(window, 3)->click();
  EXPECT_EQ(shown(window, "PfadProgramm"), "");
}

// With no program checked, ProgrSelected reports 6 and leaves downloadName and the shown fields as
// they are.
TEST_F(Window1CatalogueTest, NoSelectionReportsSixAndKeepsThePreviousEntry) {
  Window1& window = makeWindow();
  EXPECT_TRUE(window.ProgrSelected());
  EXPECT_EQ(Module1::wahl, 6);
  EXPECT_EQ(Module1::downloadName, "");
  EXPECT_EQ(window.catalogueNumber(), "");
  EXPECT_EQ(window.archiveKey(), "");

  Prgr(window, 0)->click();
  Module1::downloadName = "VelmarMac";
  // The hidden "Sarvika" is never reported, even when it is the one set.
  Prgr(window, 4)->setChecked(true);
  ASSERT_FALSE(Prgr(window, 0)->isChecked());
  EXPECT_TRUE(window.ProgrSelected());
  EXPECT_EQ(Module1::wahl, 6);
  EXPECT_EQ(Module1::downloadName, "VelmarMac");
  EXPECT_EQ(shown(window, "ProgrOrdnerName"), "Velmar");
  EXPECT_EQ(shown(window, "PfadProgramm"), "/programs/Velmar");
  EXPECT_EQ(window.catalogueNumber(), "21");
  EXPECT_EQ(window.archiveKey(), "url22");
}

// The name "lomesta" matches Lomesta's folder whatever its case; the shown name keeps the case it
// was given.
TEST_F(Window1CatalogueTest, ProgSelectedFindsTheFolderByNameInAnyCase) {
  Window1& window = makeWindow(PlatformVariant::Windows);
  window.ProgSelected("lomesta", "", "7", "m", "w");
  EXPECT_EQ(shown(window, "ProgrOrdnerName"), "lomesta");
  EXPECT_EQ(shown(window, "PfadProgramm"), "/programs/Lomesta");
  EXPECT_EQ(window.archiveKey(), "w");

  // The caption is no download name: the folder shown stays.
  window.ProgSelected("Dalvory", Module1::SarvikPfad, "39", "url40", "url39");
  EXPECT_EQ(shown(window, "ProgrOrdnerName"), "Dalvory");
  EXPECT_EQ(shown(window, "PfadProgramm"), "/programs/Lomesta");
  EXPECT_EQ(window.catalogueNumber(), "39");
}

TEST_F(Window1Test, OpeningShowsTheDownloadsFolderBesideTheApplication) {
  // The stored folder is gone: the folder "Downloads" beside the application replaces it.
  writePrefs("#Download " + path("gone") + "\n#Velmar /programs/Velmar\n");
  // The window's open expects the load the application runs first, which already replaces the
  // missing folder.
  Module1::loadPrefs();  // the application's own load, before the window's
  Window1& window = makeWindow();
  window.Event_Open();

  std::string downloads = mApp + "/Downloads";
  EXPECT_EQ(window.findChild<QPlainTextEdit*>("PfadDownload")->toPlainText().toStdString(), downloads);
  auto* tree = window.findChild<DirViewList*>("DirView1");
  // The folder tree shows exactly one root, the Downloads folder.
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(DirViewList::itemOf(tree->topLevelItem(0)).AbsolutePath(), downloads);
  EXPECT_NE(prefs().find("#Download " + downloads + "\n"), std::string::npos);
  EXPECT_TRUE(mDialogs.messages.empty());

  // Centred at its own size, before it is first shown; wider than the test
  // screen, so its left edge stays on it.
  QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The window is 968 wide, and the test screen must be narrower, so x falls to the screen's left
  // edge while y is centred on the whole screen: y = screen.y() + (screen height - window height)
  // / 2.
  ASSERT_EQ(window.width(), 968);
  ASSERT_LT(screen.width(), 968);
  EXPECT_EQ(window.pos(),
            QPoint(screen.x(), screen.y() + (screen.height() - window.height()) / 2));
}

}  // namespace
}  // namespace velmar::test
