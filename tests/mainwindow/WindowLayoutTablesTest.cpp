// Every control of the main, About and "Ordnerstruktur" windows against its layout table, captions fitting the font.
#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "mainwindow/Window1TestSupport.h"
#include "views/AboutWindow.h"
#include "views/Window11.h"

namespace velmar::test {
namespace {

// Bit flags combined with |, as in kBold | kUnderline; expectRow tests each bit separately against
// the font's bold and underline.
enum Style : unsigned { kPlain = 0, kBold = 1u << 0, kUnderline = 1u << 1 };
enum class Input { None, Editable };
// GoogleTest finds this overload, so a failed EXPECT_EQ on Input prints a word instead of raw
// bytes.
void PrintTo(Input input, std::ostream* out) { *out << (input == Input::Editable ? "editable" : "not editable"); }
enum class Shown { Yes, No };  // No: hidden and disabled

// A colour outside RGB: the control keeps the platform's colour for its text.
constexpr QRgb kPlatformColour = 0x1000000;
// Plain 24-bit RGB with no alpha, because expectRow masks the palette colour with 0xffffff before
// comparing.
constexpr QRgb kRed = 0xff0000;
constexpr QRgb kDarkRed = 0xd2060b;
constexpr QRgb kListCaptionRed = 0xc70000;
constexpr QRgb kBlue = 0x0511ff;

// One row of a window's layout table. The radio buttons share the name
// "Prgr" and are named here by index, as "Prgr(3)".
struct ControlRow {
  const char* name;
  QRect geometry;
  const char* text;  // nullptr: a control without text of its own (a list, a path field)
  // Compared with font().pixelSize(), so the control's font must be set in pixels; a point-sized
  // font reports -1 and fails.
  int pixels;        // text size
  // Style bits; a flag left out here means the font must not have that attribute.
  unsigned style;
  QRgb colour;
  Input input;
  // Yes requires the control to be both not hidden and enabled, No requires both hidden and
  // disabled; a hidden but enabled control fails either way.
  Shown shown;
};

// Names are object names, found by findChild; text "" requires an empty caption, while nullptr
// skips the text check. Prgr(4) is the only radio row with Shown::No, and the hidden rows are also
// skipped by the fitting test.
const ControlRow kWindow1Rows[] = {
    {"StaticText2", {23, 27, 125, 20}, "Programm wählen", 12, kBold | kUnderline, kRed, Input::None, Shown::Yes},
    {"InfoKomp1", {215, 24, 20, 20}, "", 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"Prgr(0)", {20, 58, 104, 20}, "Velmar", 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"Prgr(1)", {20, 87, 124, 20}, "Quindel", 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"StaticText221111", {30, 112, 125, 44}, "Zeugnisbemerkungen, Kompetenzen, Fehlzeiten", 11, kPlain, kBlue,
     Input::None, Shown::Yes},
    {"Prgr(2)", {20, 163, 104, 20}, "Lomesta", 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"Prgr(5)", {20, 195, 137, 20}, "Fennicka", 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"StaticText2211111", {30, 221, 118, 32}, "Entwicklung von Kompetenzrastern", 11, kPlain, kBlue, Input::None,
     Shown::Yes},
    {"Prgr(3)", {20, 259, 128, 20}, "Dalvory", 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"StaticText22111111", {30, 285, 118, 41}, "Pläne für Klausuren und mündliche Prüfungen", 11, kPlain, kBlue,
     Input::None, Shown::Yes},
    {"Prgr(4)", {409, 498, 124, 20}, "Sarvika", 12, kPlain, kPlatformColour, Input::None, Shown::No},
    {"DownloadOstu1", {166, 48, 119, 20}, "laden", 12, kBold, kPlatformColour, Input::None, Shown::Yes},
    {"ImageWell1", {209, 73, 32, 32}, "", 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"Entpacken", {166, 108, 119, 20}, "Extrahieren", 12, kBold, kPlatformColour, Input::None, Shown::Yes},
    {"ImageWell2", {209, 144, 32, 35}, "", 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"Installiere", {163, 194, 119, 14}, "Installieren ->", 12, kBold, kPlatformColour, Input::None, Shown::Yes},
    {"StaticText18", {153, 213, 136, 101},
     "Kompetenzraster, 'Bausteine' und Ferien-Datei werden nicht automatisch installiert:\nbitte von Hand übertragen!",
     11, kBold, kRed, Input::None, Shown::Yes},
    {"StaticText24", {299, 27, 127, 15}, "Download-Ordner:", 12, kBold, kDarkRed, Input::None, Shown::Yes},
    {"PfadDownload", {299, 47, 262, 63}, nullptr, 12, kPlain, kPlatformColour, Input::Editable, Shown::Yes},
    {"DownloadWahl", {356, 115, 67, 20}, "wählen", 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"DownloadWahl2", {431, 115, 71, 20}, "sichern", 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"StaticText2212", {301, 144, 127, 35}, "Wo ist der Programm-\nordner?           Name:", 12, kBold, kDarkRed,
     Input::None, Shown::Yes},
    {"ProgrOrdnerName", {435, 159, 123, 22}, "", 12, kPlain, kPlatformColour, Input::Editable, Shown::Yes},
    {"PfadProgramm", {296, 187, 262, 80}, nullptr, 12, kPlain, kPlatformColour, Input::Editable, Shown::Yes},
    {"ProgrammWahl", {296, 277, 67, 20}, "wählen", 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"ProgrammWahl2", {371, 277, 65, 20}, "sichern", 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"PushButton3", {451, 278, 100, 20}, "Zeige/Wähle", 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"Rectangle1", {163, 317, 398, 43}, nullptr, 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"Label1", {178, 321, 367, 35},
     "Bitte prüfen Sie den Pfad zum Ordner 'Downloads' und den Pfad zum Programmordner.", 12, kPlain, kDarkRed,
     Input::None, Shown::Yes},
    {"StaticText9", {26, 372, 513, 116},
     "Beim 'Download' ist Voraussetzung, dass eine Internetverbindung besteht. Die Zip-Datei des Programms wird "
     "in den gewählten Download-Ordner geladen. \n\n'Extrahieren' entpackt das Zip-Archiv des Programms im Ordner "
     "'Downloads'.\n\n'Installieren' kopiert die Programmdateien der neuen Version in den Programmordner.",
     12, kBold, 0x000000, Input::None, Shown::Yes},
    {"StaticText161", {602, 16, 320, 20}, "Ordner 'Downloads' :", 12, kBold, kListCaptionRed, Input::None,
     Shown::Yes},
    {"DirView1", {570, 36, 378, 144}, nullptr, 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"StaticText1611", {609, 192, 295, 20}, "ZIP-Archiv des Programms im Ordner 'Downloads' :", 12, kBold,
     kListCaptionRed, Input::None, Shown::Yes},
    {"theList", {570, 214, 378, 187}, nullptr, 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"StaticText21", {570, 413, 43, 30}, "Version vom", 12, kPlain, 0x000000, Input::None, Shown::No},
    {"Datumsfeld", {620, 416, 95, 22}, "", 12, kPlain, kPlatformColour, Input::Editable, Shown::No},
    {"archiveInfo1", {725, 413, 218, 32}, "", 12, kPlain, 0x000000, Input::None, Shown::Yes},
    {"StaticText22113", {573, 468, 67, 18}, "Zusätzlich:", 12, kBold | kUnderline, kDarkRed, Input::None,
     Shown::Yes},
    {"StaticText22112", {573, 488, 158, 47}, "Die im Ordner 'Downloads' ausgewählte Datei in den Programmordner",
     11, kBold, kDarkRed, Input::None, Shown::Yes},
    {"Installiere1", {743, 501, 91, 20}, "übertragen", 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"AusgangWin", {924, 510, 32, 30}, "", 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"StaticText43", {915, 543, 50, 15}, "Ende", 12, kPlain, 0x000000, Input::None, Shown::Yes},
};

// VELMAR_MAKER_* must expand to string literals, since the captions are joined with ", " by
// literal concatenation at compile time.
const ControlRow kAboutRows[] = {
    {"StaticText2", {83, 24, 255, 28}, "Programmupdates", 24, kBold, 0xff0000, Input::None, Shown::Yes},
    {"StaticText1", {83, 64, 260, 96}, "für das Programm\n'Velmar'\nund zugehörige Programme\nvon\n", 18, kBold,
     0x0000ff, Input::None, Shown::Yes},
    {"StaticText3", {107, 164, 219, 20}, VELMAR_MAKER_NAME ", " VELMAR_MAKER_TOWN, 12, kBold, 0x000080, Input::None,
     Shown::Yes},
    {"StaticText11", {113, 197, 38, 20}, "Mail:", 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"StaticText10", {149, 196, 170, 20}, VELMAR_MAKER_MAIL, 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"PushButton1", {133, 238, 166, 20}, "nach Update suchen", 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"StaticText5", {125, 270, 89, 20}, "Version vom ", 12, kBold, 0xd2060b, Input::None, Shown::Yes},
    {"StaticText4", {219, 270, 88, 20}, "04.11.2016", 12, kBold, 0xd2060b, Input::None, Shown::Yes},
};

// DirView1 is the one row in the three tables with a 10-pixel font.
const ControlRow kFolderStructureRows[] = {
    {"DirView1", {5, 5, 398, 350}, nullptr, 10, kPlain, kPlatformColour, Input::None, Shown::Yes},
    {"Label1", {22, 363, 230, 20}, "Auswahl durch Doppelklick", 12, kBold, 0xd2060b, Input::None, Shown::Yes},
    {"PushButton1", {286, 364, 95, 20}, "Schließen", 12, kPlain, kPlatformColour, Input::None, Shown::Yes},
};

// Returns nullptr when no child has the name, so expectRow's ASSERT_NE reports the row instead of
// crashing.
QWidget* find(const QWidget& window, const ControlRow& row) {
  QString name = QString::fromUtf8(row.name);
  if (name.startsWith("Prgr(")) {
    // Cuts out the digits between "Prgr(" and ")": for "Prgr(3)", size 7, mid(5, 1) gives "3".
    int index = name.mid(5, name.size() - 6).toInt();
    // QButtonGroup::button looks up by id, so the number in the row name is the button's id in the
    // window's group.
    return window.findChild<QButtonGroup*>()->button(index);
  }
  // findChild searches recursively, so controls nested in frames or containers are found too.
  return window.findChild<QWidget*>(name);
}

// Any other widget type gives an empty string, so a row with text "" also matches a list or image
// control.
QString textOf(const QWidget& control) {
  if (auto* label = qobject_cast<const QLabel*>(&control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(&control)) return button->text();
  if (auto* field = qobject_cast<const QLineEdit*>(&control)) return field->text();
  return {};
}

Input inputOf(const QWidget& control) {
  // Only a line edit or plain text edit that is not read-only counts as Editable; labels and
  // buttons are always None.
  if (auto* field = qobject_cast<const QLineEdit*>(&control)) return field->isReadOnly() ? Input::None : Input::Editable;
  if (auto* area = qobject_cast<const QPlainTextEdit*>(&control)) {
    return area->isReadOnly() ? Input::None : Input::Editable;
  }
  return Input::None;
}

QRgb expectedColour(const QWidget& control, QRgb colour) {
  if (colour != kPlatformColour) return colour;
  // With kPlatformColour, the expected colour is the application palette's colour for the
  // control's foreground role, so the test fails if the control sets its own text colour in its
  // palette.
  return QApplication::palette(&control).color(QPalette::Active, control.foregroundRole()).rgb() & 0xffffff;
}

void expectRow(const QWidget& window, const ControlRow& row) {
  // Adds the row's name to every failure message raised inside this function.
  SCOPED_TRACE(row.name);
  const QWidget* control = find(window, row);
  // ASSERT in a void helper returns only from expectRow, so the remaining rows are still checked
  // after a missing control.
  ASSERT_NE(control, nullptr);
  // geometry() is relative to the parent widget, so the table holds positions inside the window or
  // container, not screen positions.
  EXPECT_EQ(control->geometry(), row.geometry);
  if (row.text != nullptr) {
    EXPECT_EQ(textOf(*control).toStdString(), row.text);
  }
  EXPECT_EQ(control->font().pixelSize(), row.pixels);
  EXPECT_EQ(control->font().bold(), (row.style & kBold) != 0);
  EXPECT_EQ(control->font().underline(), (row.style & kUnderline) != 0);
  EXPECT_EQ(control->palette().color(QPalette::Active, control->foregroundRole()).rgb() & 0xffffff,
            expectedColour(*control, row.colour));
  EXPECT_EQ(inputOf(*control), row.input);
  bool shown = row.shown == Shown::Yes;
  // isHidden reads the control's own hidden flag, which is meaningful even though the windows are
  // never shown.
  EXPECT_EQ(!control->isHidden(), shown);
  EXPECT_EQ(control->isEnabled(), shown);
}

// The room a caption has inside its control, in the control's coordinates;
// empty for a control without caption. A button's caption may stand higher
// than the button's inner room, as long as it stays inside the button.
QRect captionRoom(const QWidget& control) {
  // contentsRect leaves out the label's frame and margins, where text is never drawn.
  if (auto* label = qobject_cast<const QLabel*>(&control)) return label->contentsRect();
  auto* button = qobject_cast<const QAbstractButton*>(&control);
  if (button == nullptr) return {};
  // The option is filled as the style would fill it for this button, so the contents rect follows
  // the style in use and the button's real state.
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
  QRect inner = button->style()->subElementRect(
      radio ? QStyle::SE_RadioButtonContents : QStyle::SE_PushButtonContents, &option, button);
  // Keeps the horizontal bounds of the style's contents rect and stretches the room to the full
  // button height, starting at y = 0.
  return {inner.left(), 0, inner.width(), button->height()};
}

int drawFlags(const QWidget& control) {
  // A label is drawn with its own alignment, plus word wrap when enabled, so wrapped captions are
  // measured as wrapped lines.
  if (auto* label = qobject_cast<const QLabel*>(&control)) {
    return int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
  }
  // Radio captions are left-aligned and vertically centred; all other buttons are centred both
  // ways.
  if (qobject_cast<const QRadioButton*>(&control) != nullptr) return Qt::AlignLeft | Qt::AlignVCenter;
  return Qt::AlignCenter;
}

// The pixels the caption's glyphs cover, relative to its room: drawn as the
// control draws it, on a canvas large enough to show what would spill over.
QRect captionInk(const QWidget& control, const QSize& room) {
  // The canvas is three rooms wide and high. Example: a 100x20 room gives a 300x60 canvas with the
  // caption box at (100, 20), so ink up to one room size past any edge is still recorded.
  QImage canvas(room * 3, QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  {
    // The painter is scoped so it ends before the pixels are scanned.
    QPainter painter(&canvas);
    painter.setFont(control.font());
    painter.setPen(Qt::black);
    // TextDontClip lets glyphs run outside the box, so overflow shows up on the canvas instead of
    // being cut away.
    painter.drawText(QRect(QPoint(room.width(), room.height()), room), drawFlags(control) | Qt::TextDontClip,
                     textOf(control));
  }
  // Union of every pixel that is not pure white, including grey anti-aliasing edges; stays empty
  // if nothing was drawn.
  QRect ink;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      if (canvas.pixel(x, y) != qRgb(255, 255, 255)) ink |= QRect(x, y, 1, 1);
    }
  }
  // Shifts back by one room so (0, 0) is the room's top-left corner, the frame the caller's
  // contains check uses.
  return ink.translated(-room.width(), -room.height());
}

TEST_F(Window1Test, EveryControlOfTheThreeWindowsMatchesItsLayoutTable) {
  // Module1::showitem is given a FolderItem of mApp before Window11 is constructed; keep this
  // order.
  Window1& main = makeWindow();
  AboutWindow about;
  Module1::showitem = FolderItem(mApp);
  Window11 folders;

  for (const ControlRow& row : kWindow1Rows) expectRow(main, row);
  // Prgr comes from the test support header and walks all kProgramCount radio buttons, including
  // the hidden one.
  for (int index = 0; index < Window1::kProgramCount; ++index) {
    EXPECT_FALSE(Prgr(main, index)->isChecked()) << "no program is chosen when the window opens";
  }
  for (const ControlRow& row : kAboutRows) expectRow(about, row);
  for (const ControlRow& row : kFolderStructureRows) expectRow(folders, row);
}

// The layouts are measured in Helvetica's widths: with a wider font (DejaVu
// Sans, say) captions are cut off at their ends or last lines.
TEST_F(Window1Test, EveryCaptionFitsItsControlInTheFontInUse) {
  Window1& main = makeWindow();
  AboutWindow about;
  Module1::showitem = FolderItem(mApp);
  Window11 folders;
  // The window references and copies of each table in vectors let one loop walk three tables of
  // different lengths.
  const struct {
    const QWidget& window;
    std::vector<ControlRow> rows;
  } windows[] = {
      {main, {std::begin(kWindow1Rows), std::end(kWindow1Rows)}},
      {about, {std::begin(kAboutRows), std::end(kAboutRows)}},
      {folders, {std::begin(kFolderStructureRows), std::end(kFolderStructureRows)}},
  };
  for (const auto& window : windows) {
    for (const ControlRow& row : window.rows) {
      const QWidget* control = find(window.window, row);
      // Unlike expectRow, this ASSERT ends the whole test at the first missing control.
      ASSERT_NE(control, nullptr) << row.name;
      QRect room = captionRoom(*control);
      // Skips controls without caption room (neither label nor button), empty captions such as the
      // image controls, and hidden rows.
      if (room.isEmpty() || textOf(*control).isEmpty() || control->isHidden()) continue;
      QRect ink = captionInk(*control, room.size());
      // The message gives the ink's size and offset, the family QFontInfo reports for the font
      // actually resolved, and the room's size.
      EXPECT_TRUE(QRect(QPoint(), room.size()).contains(ink))
          << row.name << ": \"" << textOf(*control).toStdString() << "\" covers " << ink.width() << "x"
          << ink.height() << " from " << ink.x() << "," << ink.y() << " in "
          << QFontInfo(control->font()).family().toStdString() << ", has " << room.width() << "x" << room.height();
    }
  }
}

}  // namespace
}  // namespace velmar::test
