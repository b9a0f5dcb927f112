// The about window: what the installer is for, the maker's mail link, the version date and the update check.
#include "views/AboutWindow.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "app/Module1.h"
#include "platform/qt/Dialogs.h"
#include "update/cAutoUpdate.h"
#include "views/ButtonKeys.h"
#include "views/LayoutFont.h"
#include "views/SingleWindow.h"
#include "views/TextColour.h"

namespace velmar {
namespace {

constexpr QRgb kHeadingRed = 0xff0000;
constexpr QRgb kPurposeBlue = 0x0000ff;
constexpr QRgb kMakerNavy = 0x000080;
constexpr QRgb kVersionRed = 0xd2060b;
constexpr int kHeadingPixels = 24;
constexpr int kPurposePixels = 18;

// This gives the label a bold LayoutFont at the given pixel size, then sets its text colour.
void styleLabel(QLabel* label, int pixelSize, QRgb colour) {
  label->setFont(LayoutFont::make(pixelSize, LayoutFont::Weight::Bold));
  setTextColour(*label, colour);
}

}  // namespace

AboutWindow* AboutWindow::open() {
  // The pointer lives across calls and becomes null when the window deletes itself on close, so
  // open() finds either the live window or none.
  static QPointer<AboutWindow> window;
  return showSingleWindow(window);
}

AboutWindow::AboutWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint) {
  setObjectName("AboutWindow");
  // This deletion on close is what nulls the QPointer that open() keeps.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("");
  setFixedSize(415, 310);
  setFont(LayoutFont::make());

  QLabel* heading = addLabel("StaticText2", "Programmupdates", {83, 24, 255, 28});
  styleLabel(heading, kHeadingPixels, kHeadingRed);
  heading->setAlignment(Qt::AlignCenter);

  // Taller than the Mac layout's 88 pixels (it stops short of StaticText3):
  // the line spacing of Helvetica's stand-ins would cut the last line off.
  QLabel* purpose = addLabel("StaticText1", "für das Programm\n'Velmar'\nund zugehörige Programme\nvon\n",
                             {83, 64, 260, 96});
  styleLabel(purpose, kPurposePixels, kPurposeBlue);
  purpose->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  // The compiler joins the two build-setting literals into one string, with ", " between them.
  QLabel* maker = addLabel("StaticText3", VELMAR_MAKER_NAME ", " VELMAR_MAKER_TOWN, {107, 164, 219, 20});
  styleLabel(maker, LayoutFont::kTextPixels, kMakerNavy);

  addLabel("StaticText11", "Mail:", {113, 197, 38, 20});
  QLabel* mail = addLabel("StaticText10", VELMAR_MAKER_MAIL, {149, 196, 170, 20});
  mail->setAlignment(Qt::AlignCenter);
  mail->setCursor(Qt::PointingHandCursor);
  // Reached by Tab and pressed with Space or Return, as a button is.
  mail->setFocusPolicy(Qt::StrongFocus);
  // Presses on the mail label reach this window's eventFilter rather than the label.
  mail->installEventFilter(this);

  auto* check = new QPushButton("nach Update suchen", this);
  check->setObjectName("PushButton1");
  check->setGeometry(133, 238, 166, 20);
  connect(check, &QPushButton::clicked, this, &AboutWindow::PushButton1_Action);

  QLabel* versionCaption = addLabel("StaticText5", "Version vom ", {125, 270, 89, 20});
  styleLabel(versionCaption, LayoutFont::kTextPixels, kVersionRed);
  versionCaption->setAlignment(Qt::AlignCenter);
  QLabel* version = addLabel("StaticText4", kVersionDate, {219, 270, 88, 20});
  styleLabel(version, LayoutFont::kTextPixels, kVersionRed);

  Module1::WindowToCenter(this);
}

// eventFilter finds the mail label by its object name "StaticText10", so renaming that label
// silently breaks the mail link.
QLabel* AboutWindow::addLabel(const char* name, const QString& text, const QRect& geometry) {
  auto* label = new QLabel(text, this);
  label->setObjectName(name);
  label->setGeometry(geometry);
  return label;
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event) {
  // The cast to QKeyEvent happens only after the type has been checked as KeyPress. pressesButton
  // accepts Space, Return and Enter.
  bool pressed = event->type() == QEvent::MouseButtonPress ||
                 (event->type() == QEvent::KeyPress && pressesButton(*static_cast<QKeyEvent*>(event)));
  if (pressed && watched->objectName() == "StaticText10") {
    StaticText10_MouseDown();
    // Returning true consumes the press, so the label itself never sees it.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void AboutWindow::StaticText10_MouseDown() { Dialogs::current().openMailto(VELMAR_MAKER_MAIL); }

// CheckVersion2 runs first. KeepWhileDownloading then takes ownership, so the updater is not
// destroyed when this unique_ptr goes out of scope at the end of the call.
void AboutWindow::PushButton1_Action() {
  auto updater = std::make_unique<cAutoUpdate>();
  updater->CheckVersion2(this);
  cAutoUpdate::KeepWhileDownloading(std::move(updater));
}

}  // namespace velmar
