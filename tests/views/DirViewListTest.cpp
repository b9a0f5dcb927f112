// Tests of the folder tree: scanning, expansion, interrupted reads, columns, type-ahead, clicks and sorting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLocale>
#include <QtTest/QTest>
#include <map>

#include "app/AppTestSupport.h"
#include "platform/Yield.h"
#include "views/DirViewList.h"

namespace velmar::test {
namespace {

using Module1::showitem;

// A list over a scratch folder "Stamm"; the yield hook is removed afterwards.
class DirViewListTest : public AppShellTest {
 protected:
  void SetUp() override {
    AppShellTest::SetUp();
    mStamm = makeFolder("Stamm");
  }

  // Tests may install a yield hook or change the default locale. mLocale was built with the
  // default locale when the fixture was constructed, and this restores it.
  void TearDown() override {
    SetYieldHook({});
    QLocale::setDefault(mLocale);
    AppShellTest::TearDown();
  }

  // scanDir always leaves at most one top-level row, so row 0 is the shown folder.
  QTreeWidgetItem* root() const { return mList.topLevelItem(0); }

  // The list shows the folder as its root and opens it.
  void showExpanded(const std::string& folder) {
    // scanDir builds a collapsed row, and setExpanded triggers the read of its first level.
    mList.scanDir(FolderItem(folder));
    root()->setExpanded(true);
  }

  // Children are looked up by name, and the first match wins, because these tests make no
  // assumption about row order.
  static QTreeWidgetItem* child(QTreeWidgetItem* row, const QString& name) {
    for (int i = 0; i < row->childCount(); ++i)
      if (row->child(i)->text(0) == name) return row->child(i);
    return nullptr;
  }

  static std::vector<std::string> childNames(QTreeWidgetItem* row) {
    std::vector<std::string> names;
    for (int i = 0; i < row->childCount(); ++i) names.push_back(row->child(i)->text(0).toStdString());
    return names;
  }

  static std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string mStamm;
  DirViewList mList;
  QLocale mLocale;
};

// The count includes hidden entries: a.txt, .versteckt, Unter and .geheim make 4. No children are
// read yet, but ShowIndicator keeps the expand arrow visible.
TEST_F(DirViewListTest, ScanDirShowsTheFolderAsOneCollapsedRowCountingHiddenEntries) {
  makeFile("Stamm/a.txt");
  makeFile("Stamm/.versteckt");
  makeFolder("Stamm/Unter");
  makeFolder("Stamm/.geheim");

  mList.scanDir(FolderItem(mStamm));

  ASSERT_EQ(mList.topLevelItemCount(), 1);
  EXPECT_EQ(root()->text(0), "Stamm");
  EXPECT_EQ(root()->text(1), "4 items");
  EXPECT_FALSE(root()->isExpanded());
  EXPECT_EQ(root()->childCount(), 0);
  EXPECT_EQ(root()->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_EQ(DirViewList::itemOf(root()).AbsolutePath(), mStamm);
  EXPECT_FALSE(root()->icon(0).isNull());

  // A missing folder changes nothing; a file is a plain row with its name only.
  mList.scanDir(FolderItem(path("fehlt")));
  EXPECT_EQ(root()->text(0), "Stamm");
  // A file replaces the root as a single row whose column 1 stays empty.
  mList.scanDir(FolderItem(path("Stamm/a.txt")));
  ASSERT_EQ(mList.topLevelItemCount(), 1);
  EXPECT_EQ(root()->text(0), "a.txt");
  EXPECT_EQ(root()->text(1), "");
  EXPECT_EQ(DirViewList::itemOf(root()).AbsolutePath(), path("Stamm/a.txt"));
}

// During the read, the root shows " (...)" after its name, and every yield sees it. Hidden files
// and the broken link are left out, while the hidden folder is kept.
TEST_F(DirViewListTest, ExpansionReadsOneLevelMarkedWhileReading) {
  makeFolder("Stamm/Alt (...)/Tief");
  makeFile("Stamm/Alt (...)/innen.txt");
  makeFile("Stamm/a.txt");
  makeFile("Stamm/.versteckt");
  makeFolder("Stamm/.geheim");
  // The link points at "weg", which is never created, so the link is broken.
  ASSERT_EQ(::symlink(path("weg").c_str(), path("Stamm/kaputt").c_str()), 0);
  std::vector<QString> namesWhileReading;
  // The hook records the root's text at each yield the read makes.
  SetYieldHook([&] { namesWhileReading.push_back(root()->text(0)); });

  showExpanded(mStamm);

  ASSERT_FALSE(namesWhileReading.empty());
  for (const QString& name : namesWhileReading) EXPECT_EQ(name, "Stamm (...)");
  EXPECT_EQ(root()->text(0), "Stamm");
  // Hidden files and the broken link are left out, the hidden folder is shown.
  EXPECT_EQ(sorted(childNames(root())), (std::vector<std::string>{".geheim", "Alt (...)", "a.txt"}));
  QTreeWidgetItem* alt = child(root(), "Alt (...)");
  ASSERT_NE(alt, nullptr);
  EXPECT_EQ(alt->childCount(), 0);  // one level only

  // The hook is cleared here, so expanding alt records nothing.
  SetYieldHook({});
  alt->setExpanded(true);
  // The read marker is removed here along with the folder's own " (...)" suffix. Child paths are
  // unaffected because they come from itemOf, not from the text.
  EXPECT_EQ(alt->text(0), "Alt");
  EXPECT_EQ(sorted(childNames(alt)), (std::vector<std::string>{"Tief", "innen.txt"}));
  EXPECT_EQ(DirViewList::itemOf(child(alt, "Tief")).AbsolutePath(), path("Stamm/Alt (...)/Tief"));

  // Collapsing drops the children; the next expansion reads the folder anew.
  makeFile("Stamm/neu.txt");
  // neu.txt was created after the first read, so its presence proves that the second expansion
  // read the disk again.
  root()->setExpanded(false);
  EXPECT_EQ(root()->childCount(), 0);
  root()->setExpanded(true);
  EXPECT_EQ(sorted(childNames(root())), (std::vector<std::string>{".geheim", "Alt (...)", "a.txt", "neu.txt"}));
}

// The interrupt runs at the second yield. Exactly two yields afterwards show that the read
// stopped. The root ends up collapsed and empty, either as Stamm itself or as the row that
// replaced it.
TEST_F(DirViewListTest, EventsDuringAReadThatRemoveItsRowStopTheRead) {
  makeFolder("Anderer");
  for (const char* name : {"a", "b", "c", "d"}) makeFile(std::string("Stamm/") + name);

  struct Case {
    const char* name;
    std::function<void()> interrupt;
    QString rootName;
  };
  const Case cases[] = {
      {"collapsed", [this] { root()->setExpanded(false); }, "Stamm"},
      {"another folder shown", [this] { mList.scanDir(FolderItem(path("Anderer"))); }, "Anderer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int yields = 0;
    SetYieldHook([&] {
      // ++yields runs first, so only the second call interrupts. The counter is fresh for each
      // case.
      if (++yields == 2) c.interrupt();
    });

    showExpanded(mStamm);

    EXPECT_EQ(yields, 2);
    ASSERT_EQ(mList.topLevelItemCount(), 1);
    EXPECT_EQ(root()->text(0), c.rootName);
    EXPECT_FALSE(root()->isExpanded());
    EXPECT_EQ(root()->childCount(), 0);
  }
}

// Sizes are shown in K as bytes/1000 with one decimal: 1500 gives 1.5 K, 2000 gives 2 K without
// ".0", 10 gives "< 0.1 K", and 1234567 gives 1234.6 K with no group separator. The decimal
// separator follows the locale. A folder's count includes its hidden entry .3, giving 3 items.
TEST_F(DirViewListTest, ColumnsShowCountSizeAndShortDate) {
  struct Case {
    const char* name;
    std::size_t length;
    const char* english;
    const char* german;
  };
  const Case cases[] = {
      {"anderthalb", 1500, "1.5 K", "1,5 K"},  {"zwei", 2000, "2 K", "2 K"},
      {"leer", 0, "0 K", "0 K"},               {"winzig", 10, "< 0.1 K", "< 0,1 K"},
      {"gross", 1234567, "1234.6 K", "1234,6 K"},
  };
  for (const Case& c : cases) makeFile(std::string("Stamm/") + c.name, std::string(c.length, 'x'));
  makeFolder("Stamm/Drei");
  for (const char* name : {"Drei/1", "Drei/2", "Drei/.3"}) makeFile(std::string("Stamm/") + name);

  for (QLocale::Language language : {QLocale::English, QLocale::German}) {
    SCOPED_TRACE(QLocale::languageToString(language).toStdString());
    // The default locale drives the formatting; TearDown restores it.
    QLocale::setDefault(QLocale(language));
    // The folder is scanned again under each locale, so the texts are built with that locale.
    showExpanded(mStamm);

    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      QTreeWidgetItem* row = child(root(), c.name);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->text(1), language == QLocale::German ? c.german : c.english);
      // A file has nothing to open.
      row->setExpanded(true);
      EXPECT_EQ(row->childCount(), 0);
    }
    QTreeWidgetItem* drei = child(root(), "Drei");
    ASSERT_NE(drei, nullptr);
    EXPECT_EQ(drei->text(1), "3 items");
    // birthTime is invalid where the file system keeps no creation time, so the ASSERT stops there
    // rather than compare an invalid date.
    QDate created = QFileInfo(QString::fromStdString(path("Stamm/Drei"))).birthTime().date();
    ASSERT_TRUE(created.isValid());
    if (language == QLocale::German) {
      EXPECT_EQ(drei->text(2), created.toString("dd.MM.yy"));
    }
    // The date column uses the locale's short date format; for German that is also checked to
    // equal dd.MM.yy.
    EXPECT_EQ(drei->text(2), QLocale().toString(created, QLocale::ShortFormat));
  }
}

// Each key extends the search if it comes at most 29 ticks after the previous key, not after the
// first. Trace: d (1000) matches the root "daten", and o gives "do", which matches DOKU.txt. k at
// 1039 is 29 ticks after 1010, so "dok" still matches. b at 1069 is 30 ticks later, so a new
// search starts. "bI" matches Bild.png regardless of case. "bix" matches nothing and clears the
// selection. u at 1101 starts over and finds Uhr.png.
TEST_F(DirViewListTest, TypeAheadCollectsKeysWithinTwentyNineTicks) {
  std::string daten = makeFolder("daten");
  makeFile("daten/DOKU.txt");
  makeFile("daten/Bild.png");
  makeFile("daten/Uhr.png");
  std::int32_t now = 0;
  mList.setTickSource([&] { return now; });
  showExpanded(daten);

  struct Step {
    std::int32_t at;
    const char* key;
    const char* selected;  // "" for none
  };
  const Step steps[] = {
      {1000, "d", "daten"},    {1010, "o", "DOKU.txt"},  // appended: "do"
      {1039, "k", "DOKU.txt"},                            // 29 ticks later still appends
      {1069, "b", "Bild.png"},                            // 30 ticks: a new search
      {1070, "I", "Bild.png"},    {1071, "x", ""},        {1101, "u", "Uhr.png"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    now = step.at;
    mList.Event_KeyDown(step.key);
    QList<QTreeWidgetItem*> selected = mList.selectedItems();
    if (*step.selected == '\0') {
      EXPECT_TRUE(selected.isEmpty());
    } else {
      ASSERT_EQ(selected.size(), 1);
      EXPECT_EQ(selected[0]->text(0), step.selected);
      // A type-ahead selection is also published in showitem.
      EXPECT_EQ(showitem, DirViewList::itemOf(selected[0]));
    }
  }

  // Typed keys reach the search through the list's own key handling.
  mList.setTickSource({});
  mList.clearSelection();
  QTest::keyClicks(&mList, "bi");
  ASSERT_EQ(mList.selectedItems().size(), 1);
  EXPECT_EQ(mList.selectedItems()[0]->text(0), "Bild.png");
}

// A single click publishes itemClicked, then Change, and sets showitem. A double click then adds
// itemDoubleClicked, with showitem already set, and DoubleClick. It also expands a folder. Open
// fires only on the first show.
TEST_F(DirViewListTest, ClicksPublishTheItemInOrder) {
  makeFile("Stamm/a.txt");
  makeFolder("Stamm/Unter");
  makeFile("Stamm/Unter/b.txt");
  std::vector<std::string> events;
  QObject::connect(&mList, &DirViewList::itemClicked, [&](const FolderItem& item) {
    events.push_back("itemClicked " + item.Name());
  });
  QObject::connect(&mList, &DirViewList::Change, [&] { events.push_back("Change"); });
  QObject::connect(&mList, &DirViewList::itemDoubleClicked, [&](const FolderItem& item) {
    events.push_back("itemDoubleClicked " + item.Name() + (showitem == item ? " (showitem)" : ""));
  });
  QObject::connect(&mList, &DirViewList::DoubleClick, [&] { events.push_back("DoubleClick"); });
  int opened = 0;
  QObject::connect(&mList, &DirViewList::Open, [&] { ++opened; });
  mList.resize(400, 300);
  mList.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&mList));
  // Open fired when the list was first shown.
  EXPECT_EQ(opened, 1);
  showExpanded(mStamm);
  // A row's centre is where the clicks land.
  auto centre = [&](const char* name) { return mList.visualItemRect(child(root(), name)).center(); };
  // QTest sends a widget's double-click alone, without the press before it.
  auto doubleClick = [&](const char* name) {
    QTest::mouseClick(mList.viewport(), Qt::LeftButton, {}, centre(name));
    QTest::mouseDClick(mList.viewport(), Qt::LeftButton, {}, centre(name));
  };

  QTest::mouseClick(mList.viewport(), Qt::LeftButton, {}, centre("a.txt"));
  EXPECT_EQ(events, (std::vector<std::string>{"itemClicked a.txt", "Change"}));
  EXPECT_EQ(showitem.AbsolutePath(), path("Stamm/a.txt"));

  events.clear();
  doubleClick("Unter");
  EXPECT_EQ(events, (std::vector<std::string>{"itemClicked Unter", "Change", "itemDoubleClicked Unter (showitem)",
                                              "DoubleClick"}));
  QTreeWidgetItem* unter = child(root(), "Unter");
  EXPECT_TRUE(unter->isExpanded());
  EXPECT_EQ(childNames(unter), (std::vector<std::string>{"b.txt"}));

  // A file row has nothing to open; the double-click is still published.
  events.clear();
  doubleClick("a.txt");
  EXPECT_EQ(events, (std::vector<std::string>{"itemClicked a.txt", "Change", "itemDoubleClicked a.txt (showitem)",
                                              "DoubleClick"}));
  mList.hide();
  mList.show();
  // Hiding and showing again does not publish Open a second time.
  EXPECT_EQ(opened, 1);
}

// A click on the size header sorts by byte count: 300, 2000 and 10000 put klein before mittel
// before gross. The sorted column gets a grey shade of 239, and the name column does not.
TEST_F(DirViewListTest, PressedHeaderShadesItsColumnAndSortsByValue) {
  makeFile("Stamm/gross", std::string(10000, 'x'));
  makeFile("Stamm/mittel", std::string(2000, 'x'));
  makeFile("Stamm/klein", std::string(300, 'x'));
  mList.resize(600, 300);
  mList.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&mList));
  showExpanded(mStamm);

  QHeaderView* header = mList.header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2));

  // By length, where the texts would give "10 K" before "2 K".
  EXPECT_EQ(childNames(root()), (std::vector<std::string>{"klein", "mittel", "gross"}));
  // grab() renders the viewport into an image, so cell colours can be read pixel by pixel.
  QImage image = mList.viewport()->grab().toImage();
  const QColor shade(239, 239, 239);
  for (int i = 0; i < root()->childCount(); ++i) {
    QRect row = mList.visualItemRect(root()->child(i));
    int y = row.center().y();
    // Near each cell's right edge, clear of its text.
    EXPECT_EQ(image.pixelColor(mList.columnViewportPosition(1) + mList.columnWidth(1) - 3, y), shade) << i;
    EXPECT_NE(image.pixelColor(mList.columnViewportPosition(0) + mList.columnWidth(0) - 3, y), shade) << i;
  }
}

}  // namespace
}  // namespace velmar::test
