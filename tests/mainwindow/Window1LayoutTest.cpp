#include <QAbstractButton>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>

#include "mainwindow/Window1TestSupport.h"
#include "views/DirViewList.h"

namespace velmar::test {
namespace {

struct ControlCase {
  const char* name;
  QRect geometry;
  const char* text;  // nullptr: the control has no text to compare
  bool shown;
  bool bold;
};

QString textOf(const QWidget* widget) {
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (auto* field = qobject_cast<const QLineEdit*>(widget)) return field->text();
  return {};
}

void expectControl(const QWidget* widget, const ControlCase& expected) {
  SCOPED_TRACE(expected.name);
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->geometry(), expected.geometry);
  if (expected.text != nullptr) {
    EXPECT_EQ(textOf(widget).toStdString(), expected.text);
  }
  EXPECT_EQ(!widget->isHidden(), expected.shown);
  EXPECT_EQ(widget->isEnabled(), expected.shown);
  EXPECT_EQ(widget->font().bold(), expected.bold);
}

TEST_F(Window1Test, ControlsStandAtTheirPlacesWithTheirTexts) {
  Window1& window = makeWindow();
  const ControlCase controls[] = {
      {"StaticText2", {23, 27, 125, 20}, "Programm wählen", true, true},
      {"InfoKomp1", {215, 24, 20, 20}, nullptr, true, false},
      {"DownloadOstu1", {166, 48, 119, 20}, "laden", true, true},
      {"ImageWell1", {209, 73, 32, 32}, nullptr, true, false},
      {"Entpacken", {166, 108, 119, 20}, "Extrahieren", true, true},
      {"ImageWell2", {209, 144, 32, 35}, nullptr, true, false},
      {"Installiere", {163, 194, 119, 14}, "Installieren ->", true, true},
      {"StaticText24", {299, 27, 127, 15}, "Download-Ordner:", true, true},
      {"PfadDownload", {299, 47, 262, 63}, nullptr, true, false},
      {"DownloadWahl", {356, 115, 67, 20}, "wählen", true, false},
      {"DownloadWahl2", {431, 115, 71, 20}, "sichern", true, false},
      {"StaticText2212", {301, 144, 127, 35}, "Wo ist der Programm-\nordner?           Name:", true, true},
      {"ProgrOrdnerName", {435, 159, 123, 22}, "", true, false},
      {"PfadProgramm", {296, 187, 262, 80}, nullptr, true, false},
      {"ProgrammWahl", {296, 277, 67, 20}, "wählen", true, false},
      {"ProgrammWahl2", {371, 277, 65, 20}, "sichern", true, false},
      {"PushButton3", {451, 278, 100, 20}, "Zeige/Wähle", true, false},
      {"Rectangle1", {163, 317, 398, 43}, nullptr, true, false},
      {"Label1",
       {178, 321, 367, 35},
       "Bitte prüfen Sie den Pfad zum Ordner 'Downloads' und den Pfad zum Programmordner.",
       true,
       false},
      {"StaticText9",
       {26, 372, 513, 116},
       "Beim 'Download' ist Voraussetzung, dass eine Internetverbindung besteht. Die Zip-Datei des Programms wird "
       "in den gewählten Download-Ordner geladen. \n\n'Extrahieren' entpackt das Zip-Archiv des Programms im Ordner "
       "'Downloads'.\n\n'Installieren' kopiert die Programmdateien der neuen Version in den Programmordner.",
       true,
       true},
      {"StaticText161", {602, 16, 320, 20}, "Ordner 'Downloads' :", true, true},
      {"DirView1", {570, 36, 378, 144}, nullptr, true, false},
      {"StaticText1611", {610, 192, 293, 20}, "ZIP-Archiv des Programms im Ordner 'Downloads' :", true, true},
      {"theList", {570, 214, 378, 187}, nullptr, true, false},
      {"StaticText21", {570, 413, 43, 30}, "Version vom", false, false},
      {"Datumsfeld", {620, 416, 95, 22}, "", false, false},
      {"archiveInfo1", {725, 413, 218, 32}, "", true, false},
      {"StaticText22113", {573, 468, 67, 18}, "Zusätzlich:", true, true},
      {"StaticText22112",
       {573, 488, 158, 47},
       "Die im Ordner 'Downloads' ausgewählte Datei in den Programmordner",
       true,
       true},
      {"Installiere1", {743, 501, 91, 20}, "übertragen", true, false},
      {"AusgangWin", {924, 510, 32, 30}, "", true, false},
      {"StaticText43", {915, 543, 50, 15}, "Ende", true, false},
  };
  for (const ControlCase& expected : controls) {
    expectControl(window.findChild<QWidget*>(QString::fromUtf8(expected.name)), expected);
  }

  const ControlCase radios[] = {
      {"Velmar", {20, 58, 104, 20}, "Velmar", true, false},
      {"Quindel", {20, 87, 124, 20}, "Quindel", true, false},
      {"Lomesta", {20, 163, 104, 20}, "Lomesta", true, false},
      {"Dalvory", {20, 259, 128, 20}, "Dalvory", true, false},
      {"Sarvika", {409, 498, 124, 20}, "Sarvika", false, false},
      {"Fennicka", {20, 195, 137, 20}, "Fennicka", true, false},
  };
  for (int index = 0; index < Window1::kProgramCount; ++index) {
    QRadioButton* radio = Prgr(window, index);
    expectControl(radio, radios[index]);
    EXPECT_EQ(radio->objectName(), "Prgr");
    EXPECT_FALSE(radio->isChecked()) << "no program is chosen when the window opens";
  }
}

TEST_F(Window1Test, IsAFixedWindowOfItsOwnSizeWithoutMaximiseBox) {
  Window1& window = makeWindow();
  window.show();
  EXPECT_EQ(window.windowTitle(), "Updates des Programms 'Velmar'");
  EXPECT_EQ(window.centralWidget()->size(), QSize(968, 560));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_EQ(window.size(), window.minimumSize());
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(Window1Test, ColoursPicturesAndListsAreSetUp) {
  Window1& window = makeWindow();
  const struct {
    const char* name;
    QRgb colour;
  } colours[] = {
      {"StaticText2", 0xff0000},    {"StaticText18", 0xff0000},     {"StaticText24", 0xd2060b},
      {"Label1", 0xd2060b},         {"StaticText22112", 0xd2060b},  {"StaticText161", 0xc70000},
      {"StaticText1611", 0xc70000}, {"StaticText221111", 0x0511ff}, {"StaticText22111111", 0x0511ff},
  };
  for (const auto& expected : colours) {
    SCOPED_TRACE(expected.name);
    QColor colour = control<QLabel>(window, expected.name)->palette().color(QPalette::WindowText);
    EXPECT_EQ(colour.rgb() & 0xffffff, expected.colour);
  }
  EXPECT_TRUE(control<QLabel>(window, "StaticText2")->font().underline());
  EXPECT_TRUE(control<QLabel>(window, "StaticText22113")->font().underline());

  // The rectangle's fill and border, as drawn.
  QImage drawn = window.centralWidget()->grab().toImage();
  EXPECT_EQ(drawn.pixel(168, 340) & 0xffffff, 0xffffb5u);
  EXPECT_EQ(drawn.pixel(163, 340) & 0xffffff, 0x000000u);

  QPixmap info = control<QLabel>(window, "InfoKomp1")->pixmap();
  EXPECT_FALSE(info.isNull());
  QPixmap arrow1 = control<QLabel>(window, "ImageWell1")->pixmap();
  EXPECT_FALSE(arrow1.isNull());
  EXPECT_EQ(arrow1.cacheKey(), control<QLabel>(window, "ImageWell2")->pixmap().cacheKey()) << "one picture for both";
  EXPECT_FALSE(control<QToolButton>(window, "AusgangWin")->icon().isNull());

  auto* list = control<QTreeWidget>(window, "theList");
  ASSERT_EQ(list->columnCount(), 4);
  QTreeWidgetItem* headings = list->headerItem();
  EXPECT_EQ(headings->text(0), "Name");
  EXPECT_EQ(headings->text(1), "Größe");
  EXPECT_EQ(headings->text(2), "Datum");
  EXPECT_EQ(headings->text(3), "");
  EXPECT_EQ(list->columnWidth(1), 70);
  EXPECT_EQ(list->columnWidth(2), 106);
  EXPECT_EQ(list->columnWidth(3), 0);
  EXPECT_TRUE(list->dragEnabled());
  EXPECT_TRUE(control<DirViewList>(window, "DirView1")->displayFinderIcons);
  EXPECT_TRUE(control<QPlainTextEdit>(window, "PfadDownload")->verticalScrollBar()->isVisibleTo(&window));
}

}  // namespace
}  // namespace velmar::test
