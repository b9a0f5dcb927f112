// Tests of the archive list and "Extrahieren": rows and totals, top folders, Mac archives, failures, cancelling.
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "mainwindow/Window1StepsTestSupport.h"
#include "support/MacFixtures.h"
#include "support/NoiseBytes.h"
#include "support/ZipFixture.h"
#include "support/ZipPeerChecks.h"
#include "views/DirViewList.h"

namespace velmar::test {
namespace {

namespace fx = velmar::testing;

// Every row in display order, children indented: "name|size|date|versions".
// A date column that holds a date shows as "date"; "?" and "" stay as they are.
std::vector<std::string> listed(const Window1& window) {
  // Checks how the main window lists a program's archive and extracts it. Clicking a program's
  // radio button opens its zip in the Downloads folder, fills theList with one row per node and
  // archiveInfo1 with byte totals. "Entpacken" then extracts into the Downloads folder. Archives
  // are built with ZipFixture, the package's own writer or Info-ZIP zip. The helpers listed,
  // totals and row read the window back as strings and items, and windowWith clears what the
  // selection told the scripted dialogs.
  std::vector<std::string> rows;
  for (QTreeWidgetItemIterator it(window.findChild<QTreeWidget*>("theList")); *it; ++it) {
    std::string indent;
    // Each ancestor adds two spaces, so a grandchild row begins with four.
    for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) indent += "  ";
    QString date = (*it)->text(2);
    // Real dates are folded to "date" so expected rows do not depend on the clock. The cases below
    // expect "" for a folder known only from its members' paths, and "?" for a member whose DOS
    // date is zero.
    if (!date.isEmpty() && date != "?") date = "date";
    rows.push_back(indent + ((*it)->text(0) + "|" + (*it)->text(1) + "|" + date + "|" + (*it)->text(3)).toStdString());
  }
  return rows;
}

std::string totals(const Window1& window) { return window.findChild<QLabel*>("archiveInfo1")->text().toStdString(); }

QTreeWidgetItem* row(const Window1& window, const QString& name) {
  const QList<QTreeWidgetItem*> found =
      window.findChild<QTreeWidget*>("theList")->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
  // Only rows that already exist are searched; a lazily filled folder has no children until it is
  // expanded. Of several matches, the first in tree order is returned.
  return found.isEmpty() ? nullptr : found.first();
}

class Window1ListingTest : public Window1StepsTest {
 protected:
  std::string archivePath(const std::string& name = "VelmarMac.zip") const { return mDownloads + "/" + name; }
  // Fixtures are always written under the Mac archive name, the one program 0 looks for in the Mac
  // variant.
  void writeFixture(const fx::ZipFixture& fixture) const { makeFile("app/Downloads/VelmarMac.zip", fixture.bytes()); }

  // The program's files, the way an extracted Velmar looks.
  std::string velmarTree() const {
    // The returned root "tree" holds the single top folder VelmarMac, so the archive written from
    // it has one top item.
    makeFolder("tree/VelmarMac/VelmarMac.app/Contents/MacOS");
    makeFile("tree/VelmarMac/VelmarMac.app/Contents/MacOS/VelmarMac", std::string(300, 'x'));
    makeFile("tree/VelmarMac/AnlVelmar.pdf", "%PDF manual");
    makeFolder("tree/VelmarMac/Bausteine");
    makeFile("tree/VelmarMac/Bausteine/b1.txt", "Baustein");
    return path("tree");
  }
};

TEST_F(Window1ListingTest, AMissingArchiveIsToldAndLeavesListAndTotalsEmpty) {
  for (PlatformVariant variant : {PlatformVariant::Mac, PlatformVariant::Windows}) {
    SCOPED_TRACE(variantName(variant));
    mDialogs.messages.clear();
    Window1& window = makeWindow(variant);
    window.findChild<QLabel*>("archiveInfo1")->setText("old totals");
    window.findChild<QLineEdit*>("Datumsfeld")->setText("01.01.20");
    // Old totals and an old date are set first, so the test can show that a failed lookup clears
    // them.
    Prgr(window, 0)->click();
    // The Mac variant looks for VelmarMac.zip, the Windows variant for Velmar.zip.
    EXPECT_EQ(mDialogs.messages,
              std::vector<std::string>{variant == PlatformVariant::Mac ? "VelmarMac.zip ist nicht vorhanden."
                                                                       : "Velmar.zip ist nicht vorhanden."});
    EXPECT_TRUE(listed(window).empty());
    EXPECT_EQ(totals(window), "");
    EXPECT_EQ(window.findChild<QLineEdit*>("Datumsfeld")->text(), "");
  }
  // Selected twice, the name is extended once.
  mDialogs.messages.clear();
  // The front window is the Mac one from the loop. Selecting in it again still names
  // VelmarMac.zip.
  Prgr(*mWindows.front(), 0)->click();
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"VelmarMac.zip ist nicht vorhanden."});

  // With the Downloads folder removed, the selection fails earlier, with a message about the
  // folder instead of the archive.
  std::filesystem::remove(mDownloads);
  mDialogs.messages.clear();
  Prgr(*mWindows.front(), 1)->click();
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Der Download-Ordner existiert nicht."});
}

TEST_F(Window1ListingTest, ASingleTopFolderIsListedExpandedAndExtractedWithoutAsking) {
  using Writer = void (*)(const std::string&, const std::string&);
  // The same tree is written by both writers, so the listing is checked against two ways of
  // storing the folder entries.
  for (auto [writerName, writer] : {std::pair<const char*, Writer>{"own writer", &writeArchive},
                                    std::pair<const char*, Writer>{"Info-ZIP zip", &zipArchive}}) {
    SCOPED_TRACE(writerName);
    // The previous pass's extraction and archive are removed, so each writer starts from an empty
    // Downloads folder.
    std::filesystem::remove_all(mDownloads + "/VelmarMac");
    std::filesystem::remove(archivePath());
    writer(archivePath(), velmarTree());
    Window1& window = windowWith(0);

    // The four rows are the expanded VelmarMac and its three children: VelmarMac.app,
    // AnlVelmar.pdf and Bausteine. b1.txt is not listed because Bausteine stays closed.
    ASSERT_EQ(listed(window).size(), 4u) << ::testing::PrintToString(listed(window));
    EXPECT_EQ(listed(window)[0], "VelmarMac|-|date|");
    EXPECT_TRUE(window.findChild<QTreeWidget*>("theList")->topLevelItem(0)->isExpanded());
    EXPECT_NE(row(window, "AnlVelmar.pdf"), nullptr);
    // Lazy: the bundle's contents are not read before it is opened.
    ASSERT_NE(row(window, "VelmarMac.app"), nullptr);
    EXPECT_EQ(row(window, "VelmarMac.app")->childCount(), 0);
    // Datumsfeld receives the archive's date but stays hidden.
    EXPECT_FALSE(window.findChild<QLineEdit*>("Datumsfeld")->text().isEmpty());
    EXPECT_FALSE(window.findChild<QLineEdit*>("Datumsfeld")->isVisible());

    // The Downloads folder holds the archive, but a single top item is not asked about.
    click(window, "Entpacken");
    EXPECT_TRUE(mDialogs.dialogRequests.empty());
    EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Erfolgreich extrahiert."});
    EXPECT_EQ(contentsBelow(mDownloads + "/VelmarMac"), contentsBelow(path("tree/VelmarMac")));
    std::filesystem::remove_all(path("tree"));
  }
}

TEST_F(Window1ListingTest, CellsTotalsAndAlignmentFollowTheNodes) {
  // A zero DOS date gives the member no readable time, so its date cell shows "?".
  fx::FixtureMember untimed = fx::member("VelmarMac/untimed.txt", "no time", 0);
  untimed.dosDate = 0;
  // Three members named dup.txt make one row. It shows 5, the size of the last one ("three"), and
  // 2 in the versions column. The inner.txt member implies the folder implicit, which has no date,
  // while explicit/ is its own entry and has one.
  writeFixture(fx::ZipFixture()
                   .add("VelmarMac/dup.txt", "one", 0)
                   .add("VelmarMac/implicit/inner.txt", std::string(1234, 'i'), 0)
                   .add(untimed)
                   .add("VelmarMac/dup.txt", "two", 0)
                   .add("VelmarMac/explicit/", "", 0)
                   .add("VelmarMac/dup.txt", "three", 0));
  Window1& window = windowWith(0);

  // Rows keep the order in which each name first appears. VelmarMac itself is implied by paths
  // alone, so its date cell is empty.
  EXPECT_EQ(listed(window), (std::vector<std::string>{
                                "VelmarMac|-||",
                                "  dup.txt|5|date|2",
                                "  implicit|-||",
                                "  untimed.txt|7|?|",
                                "  explicit|-|date|",
                            }));
  // Stored members: compressed and extracted bytes are the same.
  EXPECT_EQ(totals(window), "Bytes komprimiert: 1246\nBytes extrahiert  : 1246");
  QTreeWidgetItem* dup = row(window, "dup.txt");
  // The size and versions columns are right-aligned; the name column is not.
  for (int column : {1, 3}) EXPECT_TRUE(dup->textAlignment(column) & Qt::AlignRight) << column;
  EXPECT_FALSE(dup->textAlignment(0) & Qt::AlignRight);

  // A folder's children come when it is expanded and go when it is collapsed.
  QTreeWidgetItem* implicit = row(window, "implicit");
  implicit->setExpanded(true);
  ASSERT_EQ(implicit->childCount(), 1);
  EXPECT_EQ(implicit->child(0)->text(1), "1234");
  // Collapsing drops the made children and expanding builds them again, so the count goes 1, 0, 1.
  implicit->setExpanded(false);
  EXPECT_EQ(implicit->childCount(), 0);
  implicit->setExpanded(true);
  EXPECT_EQ(implicit->childCount(), 1);
}

TEST_F(Window1ListingTest, OnlyTheFirstRowOpensByItself) {
  writeFixture(fx::ZipFixture().add("a/x/deep.txt", "d").add("b/y.txt", "y").add("top.txt", "t"));
  Window1& window = windowWith(0);
  // Only "a" opens by itself, showing x, which stays closed, so deep.txt is absent; "b" stays
  // closed and top.txt sits at the top level.
  EXPECT_EQ(listed(window), (std::vector<std::string>{"a|-||", "  x|-||", "b|-||", "top.txt|1|date|"}));
}

TEST_F(Window1ListingTest, AnArchiveThatCannotBeOpenedShowsTheReadersMessage) {
  makeFile("app/Downloads/VelmarMac.zip", "this is no archive at all");
  // The expected text is taken from a probe that opens the same file, so the test does not fix the
  // reader's wording.
  ZipArchive probe;
  ASSERT_FALSE(probe.Open(FolderItem(archivePath()), false));
  ASSERT_FALSE(probe.ErrorMessage().empty());

  Window1& window = makeWindow();
  window.findChild<QLabel*>("archiveInfo1")->setText("old totals");
  Prgr(window, 0)->click();
  // A failure to open gives a beep followed by a message box with the reader's text.
  EXPECT_EQ(mDialogs.calls, (std::vector<std::string>{"beep", "messageBox: " + probe.ErrorMessage()}));
  EXPECT_TRUE(listed(window).empty());
  // Unlike a missing archive, an unreadable one leaves the old totals in place.
  EXPECT_EQ(totals(window), "old totals");
  // Nothing is listed, so nothing is extracted (the label is not empty, the archive is not open).
  click(window, "Entpacken");
  // The call count stays at two: the click on "Entpacken" adds neither a dialog nor a message.
  EXPECT_EQ(mDialogs.calls.size(), 2u);
}

TEST_F(Window1ListingTest, SeveralTopItemsAskBeforeGoingIntoAFolderThatHoldsSomething) {
  // Two top items, a.txt and b, plus a Downloads folder that already holds the archive, make
  // extraction ask first.
  writeFixture(fx::ZipFixture().add("a.txt", "a").add("b/c.txt", "c"));
  Window1& window = windowWith(0);

  // Answering Cancel extracts nothing and shows no message.
  mDialogs.dialogAnswers = {DialogButton::Cancel};
  click(window, "Entpacken");
  ASSERT_EQ(mDialogs.dialogRequests.size(), 1u);
  const MessageDialogRequest& asked = mDialogs.dialogRequests[0];
  EXPECT_EQ(asked.message, "Destination is not empty");
  // The explanation counts the archive's top items, here 2.
  EXPECT_EQ(asked.explanation,
            "The folder you chose is not empty. Do you really want to extract 2 items into this folder?");
  EXPECT_EQ(asked.icon, DialogIcon::Question);
  EXPECT_EQ(asked.actionCaption, "Extract");
  // The cancel caption is an empty string rather than absent, and there is no alternate button.
  EXPECT_EQ(asked.cancelCaption, std::optional<std::string>(""));
  EXPECT_EQ(asked.alternateCaption, std::nullopt);
  EXPECT_EQ(mDialogs.dialogParents[0], &window);
  EXPECT_FALSE(exists(mDownloads + "/a.txt"));
  EXPECT_TRUE(mDialogs.messages.empty());

  mDialogs.dialogAnswers = {DialogButton::Action};
  click(window, "Entpacken");
  EXPECT_EQ(contents(mDownloads + "/b/c.txt"), "c");
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"Erfolgreich extrahiert."});
}

TEST_F(Window1ListingTest, AFailedExtractionNamesTheReasonOfTheMemberThatFailed) {
  // The second member's "../.." would climb above the Downloads folder.
  writeFixture(fx::ZipFixture().add("VelmarMac/ok.txt", "fine").add("VelmarMac/../../escape.txt", "out"));
  Window1& window = windowWith(0);
  click(window, "Entpacken");
  // The failed member's reason follows "Error: " in the message box, after a beep.
  EXPECT_EQ(mDialogs.calls,
            (std::vector<std::string>{"beep", "messageBox: Error: Refused: the path leaves the destination folder"}));
  EXPECT_FALSE(exists(path("app/escape.txt")));
  EXPECT_FALSE(exists(mDownloads + "/escape.txt"));
}

TEST_F(Window1ListingTest, DownloadsNamingAFileIsRefused) {
  writeFixture(fx::ZipFixture().add("VelmarMac/ok.txt", "fine"));
  Window1& window = windowWith(0);
  // The target is swapped for a file after the selection, so listing worked and only extraction
  // meets the file.
  Module1::downfolder = FolderItem(makeFile("a file", "x"));
  click(window, "Entpacken");
  EXPECT_EQ(mDialogs.messages, std::vector<std::string>{"You did not choose a directory but a file."});
}

// What a Mac's Archive Utility writes: each file's Mac data in an AppleDouble
// companion under __MACOSX/.
TEST_F(Window1ListingTest, ListingAMacArchiveKeepsEveryMember) {
  fx::AppleDoubleFields mac;
  mac.resourceFork = "resource bytes";
  writeFixture(fx::ZipFixture()
                   .add("VelmarMac/", "", 0)
                   .add("VelmarMac/readme.txt", "read me")
                   .add("__MACOSX/VelmarMac/._readme.txt", fx::appleDouble(mac))
                   .add("VelmarMac/Bausteine/b.txt", "Baustein")
                   .add("__MACOSX/VelmarMac/Bausteine/._b.txt", fx::appleDouble(mac)));
  // The five names include the folder entry and the two __MACOSX companions, which the window does
  // not list.
  const std::vector<std::string> before = fx::peerNames(archivePath());
  ASSERT_EQ(before.size(), 5u);

  Window1& window = windowWith(0);
  EXPECT_EQ(listed(window), (std::vector<std::string>{"VelmarMac|-|date|", "  readme.txt|7|date|", "  Bausteine|-||"}));
  Prgr(window, 1)->click();  // another selection drops and closes the archive
  // The member names read before and after are the same, and the peer checks still accept the
  // archive after the window has opened and closed it.
  EXPECT_EQ(fx::peerNames(archivePath()), before);
  fx::expectPeersAccept(archivePath());
}

TEST_F(Window1ListingTest, ALinkLeftInPlaceOfTheExtractedFolderGoesAloneNotWhatItPointsTo) {
  makeFolder("elsewhere");
  makeFile("elsewhere/precious.txt", "keep me");
  // A directory link stands where the extracted VelmarMac folder goes.
  std::filesystem::create_directory_symlink(path("elsewhere"), mDownloads + "/VelmarMac");
  writeFixture(fx::ZipFixture().add("VelmarMac/new.txt", "new"));
  Window1& window = windowWith(0);
  click(window, "Entpacken");
  // The link's target keeps its file, and a real folder replaces the link.
  EXPECT_EQ(contents(path("elsewhere/precious.txt")), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(mDownloads + "/VelmarMac"));
  EXPECT_EQ(contents(mDownloads + "/VelmarMac/new.txt"), "new");
}

TEST_F(Window1ListingTest, CancellingAnExtractionLeavesNoPartOfAMemberAndKeepsOtherInputAway) {
  // Three members of 6 << 20 = 6291456 bytes each give the work many chances to yield before it
  // ends.
  const std::string big = fx::noiseBytes(6 << 20);
  makeFolder("tree/VelmarMac");
  for (const char* name : {"one.bin", "two.bin", "three.bin"}) makeFile(std::string("tree/VelmarMac/") + name, big);
  writeArchive(archivePath(), path("tree"));
  Window1& window = windowWith(0);
  QRadioButton* quindel = Prgr(window, 1);
  // While the progress window shows, a click on the Quindel button is tried, and then "Abbruch" is
  // pressed; the first click must not get through.
  cancelFromTheProgressWindow([&] { QTest::mouseClick(quindel, Qt::LeftButton); });
  click(window, "Entpacken");

  EXPECT_EQ(mProgressWindowsSeen, 1);
  EXPECT_FALSE(quindel->isChecked()) << "the main window took a click during the extraction";
  EXPECT_EQ(mDialogs.calls, (std::vector<std::string>{"beep", "messageBox: Error: Aborted"}));
  // Every extracted file must be whole, and fewer than three means the cancel stopped the work
  // early.
  std::size_t whole = 0;
  for (const auto& [name, bytes] : contentsBelow(mDownloads + "/VelmarMac")) {
    EXPECT_EQ(bytes, big) << name << " is only part of its member";
    ++whole;
  }
  EXPECT_LT(whole, 3u);
  // Once the error is shown, no progress window is visible.
  EXPECT_EQ(progressWindow(), nullptr);
  // The window is gone, and with it the block on other input.
  QTest::mouseClick(quindel, Qt::LeftButton);
  EXPECT_TRUE(quindel->isChecked());
}

}  // namespace
}  // namespace velmar::test
