// The installer's main window: building its controls, pictures and layout, wiring the handlers and the focus chain.
#include "mainwindow/Window1.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

#include "app/App.h"
#include "app/Menu.h"
#include "app/Module1.h"
#include "mainwindow/PathField.h"
#include "platform/qt/Dialogs.h"
#include "views/ButtonKeys.h"
#include "views/DirViewList.h"
#include "views/LayoutFont.h"
#include "zip/ZipArchive.h"

// Resources of a static library are registered by hand, outside any namespace.
static void registerMainWindowResources() { Q_INIT_RESOURCE(mainwindow); }

namespace velmar {
namespace {

// Colours are written as 0xRRGGBB. A QColor made from a QRgb ignores the alpha byte, so these draw
// opaque even though their top byte is zero.
constexpr QRgb kRed = 0xff0000;
constexpr QRgb kDarkRed = 0xd2060b;
constexpr QRgb kListCaptionRed = 0xc70000;
constexpr QRgb kBlue = 0x0511ff;
constexpr QRgb kBlack = 0x000000;
// A pixel size, not a point size. For kSmall controls it replaces the size of the layout font the
// content passes down.
constexpr int kSmallTextPixels = 11;

// Bit flags, combined with |. applyStyle reads kBold, kUnderline, kSmall and kHidden; only
// buildLabels reads kWrap.
enum Style : unsigned {
  kPlain = 0,
  kBold = 1u << 0,
  kUnderline = 1u << 1,
  kWrap = 1u << 2,    // lines break at the label's width
  kHidden = 1u << 3,  // hidden and disabled
  kSmall = 1u << 4,   // small print, for the labels with several lines in little height
};

// One row per label. The name becomes the label's object name, which is how buildLabels finds
// archiveInfo1 again.
struct LabelLayout {
  const char* name;
  QRect geometry;
  const char* text;
  unsigned style;
  QRgb colour;
  Qt::Alignment alignment;
};

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignTop;

// Labels are created in this order. The entry named archiveInfo1 has empty text and is looked up
// by that name afterwards, so renaming it here would leave the member null.
const LabelLayout kLabels[] = {
    {"StaticText2", {23, 27, 125, 20}, "Programm wählen", kBold | kUnderline, kRed, kCentre},
    {"StaticText221111",
     {30, 112, 125, 44},
     "Zeugnisbemerkungen, Kompetenzen, Fehlzeiten",
     kWrap | kSmall,
     kBlue,
     kLeft},
    {"StaticText2211111", {30, 221, 118, 32}, "Entwicklung von Kompetenzrastern", kWrap | kSmall, kBlue, kLeft},
    {"StaticText22111111",
     {30, 285, 118, 41},
     "Pläne für Klausuren und mündliche Prüfungen",
     kWrap | kSmall,
     kBlue,
     kLeft},
    {"StaticText18",
     {153, 213, 136, 101},
     "Kompetenzraster, 'Bausteine' und Ferien-Datei werden nicht automatisch installiert:\nbitte von Hand "
     "übertragen!",
     kBold | kWrap | kSmall,
     kRed,
     kCentre},
    {"StaticText24", {299, 27, 127, 15}, "Download-Ordner:", kBold, kDarkRed, kLeft},
    {"StaticText2212", {301, 144, 127, 35}, "Wo ist der Programm-\nordner?           Name:", kBold, kDarkRed, kLeft},
    {"Label1",
     {178, 321, 367, 35},
     "Bitte prüfen Sie den Pfad zum Ordner 'Downloads' und den Pfad zum Programmordner.",
     kWrap,
     kDarkRed,
     kCentre},
    {"StaticText9",
     {26, 372, 513, 116},
     "Beim 'Download' ist Voraussetzung, dass eine Internetverbindung besteht. Die Zip-Datei des Programms wird in "
     "den gewählten Download-Ordner geladen. \n\n'Extrahieren' entpackt das Zip-Archiv des Programms im Ordner "
     "'Downloads'.\n\n'Installieren' kopiert die Programmdateien der neuen Version in den Programmordner.",
     kBold | kWrap,
     kBlack,
     kLeft},
    {"StaticText161", {602, 16, 320, 20}, "Ordner 'Downloads' :", kBold, kListCaptionRed, kCentre},
    // Two pixels wider than the Mac layout, about the same centre: the
    // caption's glyphs need 294 pixels in Nimbus Sans Bold.
    {"StaticText1611",
     {609, 192, 295, 20},
     "ZIP-Archiv des Programms im Ordner 'Downloads' :",
     kBold,
     kListCaptionRed,
     kCentre},
    {"StaticText21", {570, 413, 43, 30}, "Version vom", kHidden, kBlack, kLeft},
    {"archiveInfo1", {725, 413, 218, 32}, "", kPlain, kBlack, kRight},
    {"StaticText22113", {573, 468, 67, 18}, "Zusätzlich:", kBold | kUnderline, kDarkRed, kLeft},
    {"StaticText22112",
     {573, 488, 158, 47},
     "Die im Ordner 'Downloads' ausgewählte Datei in den Programmordner",
     kBold | kWrap | kSmall,
     kDarkRed,
     kLeft},
    {"StaticText43", {915, 543, 50, 15}, "Ende", kPlain, kBlack, kCentre},
};

// member points to the Window1 field that receives the button built from this row.
struct ButtonLayout {
  const char* name;
  QRect geometry;
  const char* text;
  unsigned style;
  QPushButton* Window1::*member;
};

// index is both the button's id in the button group and its slot in Prgr, so it must stay below
// kProgramCount (6).
struct RadioLayout {
  int index;
  QRect geometry;
  const char* text;
  unsigned style;
};

// In the order they stand in the window; 4 is the hidden one.
const RadioLayout kRadios[] = {
    {0, {20, 58, 104, 20}, "Velmar", kPlain},   {1, {20, 87, 124, 20}, "Quindel", kPlain},
    {2, {20, 163, 104, 20}, "Lomesta", kPlain}, {5, {20, 195, 137, 20}, "Fennicka", kPlain},
    {3, {20, 259, 128, 20}, "Dalvory", kPlain}, {4, {409, 498, 124, 20}, "Sarvika", kHidden},
};

// The one main window; empty before the first show and after it closed (it deletes itself).
QPointer<Window1> theMainWindow;

// Loaded once, on first use.
const QPixmap& picture(const QString& name) {
  // Keyed by file name under the resource prefix ":/mainwindow/". A missing resource gives a null
  // pixmap, which is cached as well, so loading it is not tried again.
  static QHash<QString, QPixmap> pictures;
  auto found = pictures.find(name);
  if (found == pictures.end()) {
    // Runs on every cache miss, before the resource path is resolved. The resources must be
    // registered before that path can resolve.
    registerMainWindowResources();
    found = pictures.insert(name, QPixmap(QStringLiteral(":/mainwindow/") + name));
  }
  return *found;
}

// Bold and underline are set or cleared to match the flags. The pixel size changes only with
// kSmall; otherwise the inherited size stays. kHidden also disables the control, so it takes
// neither clicks nor focus.
void applyStyle(QWidget* widget, unsigned style) {
  QFont font = widget->font();
  font.setBold((style & kBold) != 0);
  font.setUnderline((style & kUnderline) != 0);
  if ((style & kSmall) != 0) font.setPixelSize(kSmallTextPixels);
  widget->setFont(font);
  if ((style & kHidden) != 0) {
    widget->setVisible(false);
    widget->setEnabled(false);
  }
}

// The control is parented to content, so it is deleted with the window. It is placed at fixed
// pixel coordinates, with no layout manager.
template <typename Control>
Control* place(QWidget* content, const char* name, const QRect& geometry) {
  auto* control = new Control(content);
  control->setObjectName(QString::fromUtf8(name));
  control->setGeometry(geometry);
  return control;
}

// The arrow labels are only decoration: no member keeps them.
QLabel* arrow(QWidget* content, const char* name, const QRect& geometry) {
  auto* well = place<QLabel>(content, name, geometry);
  well->setAlignment(Qt::AlignCenter);
  well->setPixmap(picture(QStringLiteral("Pfeil2a.png")));
  return well;
}

}  // namespace

// The build steps fill the member pointers that connectHandlers and chainFocus dereference, so
// those two calls must come last.
Window1::Window1(PlatformVariant variant, QWidget* parent) : QMainWindow(parent), mVariant(variant) {
  setObjectName(QStringLiteral("Window1"));
  setWindowTitle(QStringLiteral("Updates des Programms 'Velmar'"));
  // CustomizeWindowHint without a maximise hint leaves the title bar with minimise and close only.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  // The content has a fixed size of kWidth × kHeight (968 × 560). Its layout font passes down to
  // every control, and applyStyle starts from it.
  auto* content = new QWidget(this);
  content->setObjectName(QStringLiteral("Window1Content"));
  content->setFixedSize(kWidth, kHeight);
  content->setFont(LayoutFont::make());
  setCentralWidget(content);
  // Not resizable: the window keeps the content's size plus a menu bar, if any.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  buildProgramChoice(content);
  buildPictures(content);
  buildButtons(content);
  buildFields(content);
  buildLabels(content);
  buildLists(content);
  connectHandlers();
  chainFocus();
}

Window1::~Window1() = default;

Window1* Window1::existing() { return theMainWindow.data(); }

// Only the first call, or the first after the window closed, builds a window. Later calls just
// show, raise and activate it. The menu bar is set before Event_Open, so that centring measures
// it.
Window1& Window1::showMainWindow() {
  if (theMainWindow.isNull()) {
    theMainWindow = new Window1();
    // After the user closes the window it is deleted, and the QPointer becomes null, so the next
    // call builds a new one.
    theMainWindow->setAttribute(Qt::WA_DeleteOnClose);
    theMainWindow->setMenuBar(App::current().createMenuBar(theMainWindow));
    theMainWindow->Event_Open();
  }
  theMainWindow->show();
  theMainWindow->raise();
  theMainWindow->activateWindow();
  return *theMainWindow;
}

// loadPrefs must run first: DownloadPfad and downfolder are read right after it.
void Window1::Event_Open() {
  Module1::loadPrefs();
  PfadDownload->setPlainText(QString::fromStdString(Module1::DownloadPfad));
  DirView1->scanDir(Module1::downfolder);
  // Settles the fixed size (with the menu bar, if any) before it is measured.
  layout()->activate();
  Module1::WindowToCenter(this);
}

// Every radio button gets the object name "Prgr"; they are told apart only by their group id. A
// QButtonGroup is exclusive by default, so at most one is set.
void Window1::buildProgramChoice(QWidget* content) {
  auto* group = new QButtonGroup(this);
  group->setObjectName(QStringLiteral("PrgrGroup"));
  for (const RadioLayout& radio : kRadios) {
    auto* button = place<QRadioButton>(content, "Prgr", radio.geometry);
    button->setText(QString::fromUtf8(radio.text));
    applyStyle(button, radio.style);
    group->addButton(button, radio.index);
    // Prgr is indexed by catalogue index, not by position in the window. Example: "Fennicka", the
    // fourth button down, lands in Prgr[5].
    Prgr[static_cast<std::size_t>(radio.index)] = button;
  }
}

void Window1::buildPictures(QWidget* content) {
  // A label that acts as a button. eventFilter turns its mouse presses and keys into
  // InfoKomp1_MouseDown.
  InfoKomp1 = place<QLabel>(content, "InfoKomp1", {215, 24, 20, 20});
  InfoKomp1->setPixmap(picture(QStringLiteral("InfominiRot2.png")));
  InfoKomp1->setCursor(Qt::PointingHandCursor);
  // Reached by Tab and pressed with Space or Return, as a button is.
  InfoKomp1->setFocusPolicy(Qt::StrongFocus);
  InfoKomp1->setStyleSheet(QStringLiteral("#InfoKomp1:focus { border: 1px dotted black; }"));
  InfoKomp1->installEventFilter(this);
  arrow(content, "ImageWell1", {209, 73, 32, 32});
  arrow(content, "ImageWell2", {209, 144, 32, 35});

  // The icon size is taken from the picture itself, so the icon is drawn unscaled.
  AusgangWin = place<QToolButton>(content, "AusgangWin", {924, 510, 32, 30});
  AusgangWin->setIcon(picture(QStringLiteral("ausgang.png")));
  AusgangWin->setIconSize(picture(QStringLiteral("ausgang.png")).size());
}

// Pointers to members do not depend on the instance, so one static table serves every window.
void Window1::buildButtons(QWidget* content) {
  // Inside the member, where the members it names may be named.
  static const ButtonLayout kButtons[] = {
      {"DownloadOstu1", {166, 48, 119, 20}, "laden", kBold, &Window1::DownloadOstu1},
      {"Entpacken", {166, 108, 119, 20}, "Extrahieren", kBold, &Window1::Entpacken},
      {"Installiere", {163, 194, 119, 14}, "Installieren ->", kBold, &Window1::Installiere},
      {"DownloadWahl", {356, 115, 67, 20}, "wählen", kPlain, &Window1::DownloadWahl},
      {"DownloadWahl2", {431, 115, 71, 20}, "sichern", kPlain, &Window1::DownloadWahl2},
      {"ProgrammWahl", {296, 277, 67, 20}, "wählen", kPlain, &Window1::ProgrammWahl},
      {"ProgrammWahl2", {371, 277, 65, 20}, "sichern", kPlain, &Window1::ProgrammWahl2},
      {"PushButton3", {451, 278, 100, 20}, "Zeige/Wähle", kPlain, &Window1::PushButton3},
      {"Installiere1", {743, 501, 91, 20}, "übertragen", kPlain, &Window1::Installiere1},
  };
  for (const ButtonLayout& layout : kButtons) {
    auto* button = place<QPushButton>(content, layout.name, layout.geometry);
    button->setText(QString::fromUtf8(layout.text));
    applyStyle(button, layout.style);
    // Stores the new button in the member this row names, e.g. DownloadOstu1 for the first row.
    this->*layout.member = button;
  }
}

// Datumsfeld is built but hidden and disabled through kHidden.
void Window1::buildFields(QWidget* content) {
  PfadDownload = place<PathField>(content, "PfadDownload", {299, 47, 262, 63});
  ProgrOrdnerName = place<QLineEdit>(content, "ProgrOrdnerName", {435, 159, 123, 22});
  PfadProgramm = place<PathField>(content, "PfadProgramm", {296, 187, 262, 80});
  Datumsfeld = place<QLineEdit>(content, "Datumsfeld", {620, 416, 95, 22});
  applyStyle(Datumsfeld, kHidden);

  // A pale yellow box with a black border behind Label1.
  auto* frame = place<QFrame>(content, "Rectangle1", {163, 317, 398, 43});
  frame->setStyleSheet(QStringLiteral("#Rectangle1 { background-color: #ffffb5; border: 1px solid black; }"));
  // Beneath every other control, so Label1 stands on it.
  frame->lower();
}

// PlainText keeps the texts from being read as rich text. The colour goes into the palette's
// WindowText, which QLabel draws its text with. applyStyle then sets the font and, for kHidden,
// hides the label.
void Window1::buildLabels(QWidget* content) {
  for (const LabelLayout& layout : kLabels) {
    auto* label = place<QLabel>(content, layout.name, layout.geometry);
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromUtf8(layout.text));
    label->setAlignment(layout.alignment);
    label->setWordWrap((layout.style & kWrap) != 0);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(layout.colour));
    label->setPalette(palette);
    applyStyle(label, layout.style);
  }
  // findChild searches recursively and returns the first match, so that object name must stay
  // unique within the content.
  archiveInfo1 = content->findChild<QLabel*>(QStringLiteral("archiveInfo1"));
}

// The Downloads tree. Its columns 1 and 2 get the same widths as theList's, so the two lists line
// up.
void Window1::buildLists(QWidget* content) {
  DirView1 = place<DirViewList>(content, "DirView1", {570, 36, 378, 144});
  DirView1->displayFinderIcons = true;
  DirView1->setColumnWidth(1, 70);
  DirView1->setColumnWidth(2, 106);

  theList = place<QTreeWidget>(content, "theList", {570, 214, 378, 187});
  theList->setColumnCount(4);
  // The fourth column has no caption and is kept at zero width.
  theList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Größe"), QStringLiteral("Datum"), QString()});
  // "*,70,106,0": the name takes what the others leave.
  QHeaderView* header = theList->header();
  header->setStretchLastSection(false);
  // Without a zero minimum, the zero width of column 3 would be raised to the style's minimum
  // section size.
  header->setMinimumSectionSize(0);
  header->setSectionResizeMode(QHeaderView::Interactive);
  // With the last section not stretching, column 0 takes what is left of the 378 pixels after 70 +
  // 106 + 0, less frame and scroll bar.
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  header->resizeSection(1, 70);
  header->resizeSection(2, 106);
  header->resizeSection(3, 0);
  // Rows can be dragged out of the list but nothing can be dropped into it.
  theList->setDragEnabled(true);
  theList->setDragDropMode(QAbstractItemView::DragOnly);
}

void Window1::connectHandlers() {
  // All radio buttons share one group. idClicked passes the button's id, the catalogue index, to
  // Prgr_Action.
  connect(Prgr[0]->group(), &QButtonGroup::idClicked, this, &Window1::Prgr_Action);
  connect(DownloadOstu1, &QPushButton::clicked, this, &Window1::DownloadOstu1_Action);
  connect(DownloadWahl, &QPushButton::clicked, this, &Window1::DownloadWahl_Action);
  connect(DownloadWahl2, &QPushButton::clicked, this, &Window1::DownloadWahl2_Action);
  connect(PushButton3, &QPushButton::clicked, this, &Window1::PushButton3_Action);
  connect(ProgrammWahl, &QPushButton::clicked, this, &Window1::ProgrammWahl_Action);
  connect(ProgrammWahl2, &QPushButton::clicked, this, &Window1::ProgrammWahl2_Action);
  connect(Entpacken, &QPushButton::clicked, this, &Window1::Entpacken_Action);
  connect(Installiere, &QPushButton::clicked, this, &Window1::Installiere_Action);
  connect(Installiere1, &QPushButton::clicked, this, &Window1::Installiere1_Action);
  connect(theList, &QTreeWidget::itemExpanded, this, &Window1::theList_ExpandRow);
  // The children are added anew at the next expansion. A fill in progress
  // may be below the row, so it stops.
  connect(theList, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* row) {
    // The generation goes up before the rows are deleted, so a fill that checks it stops before
    // touching rows that are gone.
    ++mListGeneration;
    qDeleteAll(row->takeChildren());
  });
  connect(AusgangWin, &QToolButton::clicked, this, &Window1::AusgangWin_Action);
}

// Prgr[5] comes before Prgr[3] because "Fennicka" stands above "Dalvory" in the window. The hidden
// Prgr[4] is left out.
void Window1::chainFocus() {
  QWidget* const order[] = {
      // The program choice, top to bottom.
      Prgr[0], Prgr[1], Prgr[2], Prgr[5], Prgr[3],
      // The three steps.
      DownloadOstu1, Entpacken, Installiere,
      // The Downloads folder, then the program folder.
      PfadDownload, DownloadWahl, DownloadWahl2,
      ProgrOrdnerName, PfadProgramm, ProgrammWahl, ProgrammWahl2, PushButton3,
      // The lists, the manual transfer and the info icon; the exit button comes last.
      DirView1, theList, Installiere1, InfoKomp1, AusgangWin,
  };
  // Links each widget to the next; the 21 entries give 20 calls.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

// Shown through the application's current dialog provider.
void Window1::tell(const std::string& message) { Dialogs::current().messageBox(message); }

bool Window1::eventFilter(QObject* watched, QEvent* event) {
  // A click returns InfoKomp1_MouseDown's result. It returns false, so the label still receives
  // the press.
  if (watched == InfoKomp1 && event->type() == QEvent::MouseButtonPress) {
    QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    return InfoKomp1_MouseDown(at.x(), at.y());
  }
  // pressesButton decides which keys count as a button press. The key event is consumed, and the
  // handler gets (0, 0) since there is no pointer position.
  if (watched == InfoKomp1 && event->type() == QEvent::KeyPress && pressesButton(*static_cast<QKeyEvent*>(event))) {
    InfoKomp1_MouseDown(0, 0);
    return true;
  }
  // Every other event, and every other watched object, goes to the base class unchanged.
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace velmar
