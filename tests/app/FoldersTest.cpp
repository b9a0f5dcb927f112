// Tests of the Downloads folder choice, the recursive copy and centring a window on the screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/AppTestSupport.h"

namespace velmar::test {
namespace {

using namespace Module1;

using FoldersTest = AppShellTest;

// One row of the Downloads choice; relative paths lie in the scratch folder, and saved says
// whether the settings file must exist afterwards.
struct ChoiceCase {
  const char* name;
  std::vector<std::string> folders;  // made before the choice
  std::string stored;                // DownloadPfad before
  std::string chosen;                // empty: the user cancels
  std::string expected;              // DownloadPfad after
  bool saved;
};

// A chosen folder named Downloads in any case is used as it is; any other folder gets a Downloads
// folder inside, or reuses one already there; a result equal to the stored path writes no settings
// file; cancelling keeps the stored path.
TEST_F(FoldersTest, DownloadsFolderChoice) {
  const ChoiceCase cases[] = {
      {"a folder named Downloads is used directly",
       {"Ablage/downloads"},
       "/alt",
       "Ablage/downloads",
       "Ablage/downloads",
       true},
      {"another folder gets Downloads inside", {"Ablage"}, "/alt", "Ablage", "Ablage/Downloads", true},
      {"another folder with Downloads uses it",
       {"Ablage/Downloads"},
       "/alt",
       "Ablage",
       "Ablage/Downloads",
       true},
      {"the folder in use is not saved again",
       {"Ablage/Downloads"},
       "Ablage/Downloads",
       "Ablage",
       "Ablage/Downloads",
       false},
      {"cancel changes nothing", {}, "/alt", "", "/alt", false},
  };
  // Relative paths lie in the scratch folder.
  auto inRoot = [&](const std::string& relative) {
    // Absolute rows such as "/alt" stay as they are; front() needs a non-empty string, which every
    // stored and expected value here is.
    return relative.front() == '/' ? relative : path(relative);
  };

  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts without the Ablage tree and without a settings file, so the exists check
    // reflects only this row's save.
    std::filesystem::remove_all(path("Ablage"));
    std::filesystem::remove(prefsPath());
    for (const std::string& folder : c.folders) makeFolder(folder);
    DownloadPfad = inRoot(c.stored);
    downfolder = FolderItem();
    mDialogs.folderRequests.clear();
    // Exactly one answer per row; a null FolderItem answers the request as a cancel.
    mDialogs.folderAnswers = {c.chosen.empty() ? FolderItem() : FolderItem(path(c.chosen))};

    std::string result = Ordnerdownload();

    std::string expected = inRoot(c.expected);
    EXPECT_EQ(result, expected);
    EXPECT_EQ(DownloadPfad, expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected) || c.chosen.empty());
    // Choosing "Ablage/Downloads" must not create "Ablage/Downloads/Downloads".
    EXPECT_FALSE(exists(expected + "/Downloads"));
    EXPECT_EQ(exists(prefsPath()), c.saved);
    if (c.saved) {
      // Only the first line is compared: it must be "#Download " followed by the new path.
      EXPECT_EQ(prefs().substr(0, prefs().find('\n')), "#Download " + expected);
    }
    EXPECT_EQ(downfolder.AbsolutePath(), c.chosen.empty() ? "" : expected);
    // Exactly one folder request is made per row, including the row that cancels.
    ASSERT_EQ(mDialogs.folderRequests.size(), 1u);
    EXPECT_EQ(mDialogs.folderRequests[0].title, "Wählen Sie den Ordner 'Downloads'");
    EXPECT_EQ(mDialogs.folderRequests[0].actionCaption, "Auswählen");
    EXPECT_TRUE(mDialogs.messages.empty());
  }
}

// A write-protected chosen folder is still returned and stored, and it is reported once with the
// chosen-folder text.
TEST_F(FoldersTest, WriteProtectedChosenDownloadsFolderIsReported) {
  std::string chosen = makeFolder("Ablage/Downloads");
  lock(chosen);
  mDialogs.folderAnswers = {FolderItem(chosen)};

  EXPECT_EQ(Ordnerdownload(), chosen);

  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{kChosenDownloadsProtected});
}

// A folder is copied under its own name with its whole tree, and a single file lands directly in
// the target folder; ok is only ever cleared, so a caller's false survives a successful copy.
TEST_F(FoldersTest, CopyKeepsOkAndCopiesTheWholeTree) {
  makeFolder("Prog/Sub/Deep");
  makeFile("Prog/a.txt", "A");
  makeFile("Prog/Sub/b.txt", "B");
  makeFile("Prog/Sub/Deep/c.txt", "C");
  std::string single = makeFile("Anl.pdf", "PDF");
  makeFolder("Ziel");
  makeFolder("Ziel2");

  bool ok = true;
  CopyFileorFolder(FolderItem(path("Prog")), FolderItem(path("Ziel")), ok);
  CopyFileorFolder(FolderItem(single), FolderItem(path("Ziel")), ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(contents(path("Ziel/Prog/a.txt")), "A");
  EXPECT_EQ(contents(path("Ziel/Prog/Sub/b.txt")), "B");
  EXPECT_EQ(contents(path("Ziel/Prog/Sub/Deep/c.txt")), "C");
  EXPECT_EQ(contents(path("Ziel/Anl.pdf")), "PDF");

  bool cleared = false;
  CopyFileorFolder(FolderItem(path("Prog")), FolderItem(path("Ziel2")), cleared);
  EXPECT_FALSE(cleared) << "a successful copy never sets ok";
  EXPECT_EQ(contents(path("Ziel2/Prog/Sub/Deep/c.txt")), "C");
}

TEST_F(FoldersTest, AFolderTakesItsMacDataAlong) {
  constexpr std::uint16_t kHasBundle = 0x2000;  // the Finder flag of an application bundle
  makeFolder("Prog.app/Contents");
  makeFolder("Ziel");
  // ASSERT stops here if the flag cannot be set, otherwise the check on the copy would prove
  // nothing.
  ASSERT_TRUE(FolderItem(path("Prog.app")).SetFinderFlags(kHasBundle));

  bool ok = true;
  CopyFileorFolder(FolderItem(path("Prog.app")), FolderItem(path("Ziel")), ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(FolderItem(path("Ziel/Prog.app")).FinderFlags(), kHasBundle);
  EXPECT_FALSE(exists(path("Ziel/Prog.app/._Contents"))) << "no Mac data, no sidecar";
}

TEST_F(FoldersTest, OneFailingFileInTheTreeClearsOkAndTheRestIsCopied) {
  makeFolder("Prog/Sub");
  makeFile("Prog/a.txt", "A");
  makeFile("Prog/Sub/b.txt", "B");
  makeFile("Prog/z.txt", "Z");
  // The locked target subfolder makes writing b.txt fail, while a.txt and z.txt outside it still
  // have to arrive.
  lock(makeFolder("Ziel/Prog/Sub"));

  bool ok = true;
  CopyFileorFolder(FolderItem(path("Prog")), FolderItem(path("Ziel")), ok);

  EXPECT_FALSE(ok);
  EXPECT_FALSE(exists(path("Ziel/Prog/Sub/b.txt")));
  EXPECT_EQ(contents(path("Ziel/Prog/a.txt")), "A");
  EXPECT_EQ(contents(path("Ziel/Prog/z.txt")), "Z");
}

// A window that fits is centred on the whole screen with integer halves (a width of 301 on a
// 1024-wide screen gives an x offset of 361); one too big both ways goes to the top-left of the
// available area; one only too tall keeps its horizontal centre and its top at the available
// area's top, so the title bar stays reachable.
TEST(WindowToCenterTest, CentresOnTheMainScreenAndKeepsTheTitleBarOnIt) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  QRect whole = screen->geometry();
  QRect available = screen->availableGeometry();
  const struct {
    const char* name;
    QSize size;
    QPoint expected;
  } cases[] = {
      {"fits", {301, 200}, whole.topLeft() + QPoint((whole.width() - 301) / 2, (whole.height() - 200) / 2)},
      {"wider and taller than the screen", whole.size() + QSize(300, 200), available.topLeft()},
      {"only taller", {301, whole.height() + 1}, {whole.x() + (whole.width() - 301) / 2, available.y()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh, never-shown widget per row, so no position carries over from the previous row.
    QWidget window;
    window.resize(c.size);

    Module1::WindowToCenter(&window);

    EXPECT_EQ(window.pos(), c.expected);
  }
}

}  // namespace
}  // namespace velmar::test
