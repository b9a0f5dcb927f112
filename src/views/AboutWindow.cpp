#include "views/AboutWindow.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "app/Module1.h"
#include "platform/qt/Dialogs.h"
#include "update/cAutoUpdate.h"
#include "views/SingleWindow.h"

namespace velmar {
namespace {

void styleLabel(QLabel* label, int pixelSize, bool bold, const char* colour) {
  QFont font = label->font();
  if (pixelSize > 0) font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  if (colour) label->setStyleSheet(QString("color: ") + colour);
}

}  // namespace

AboutWindow* AboutWindow::open() {
  static QPointer<AboutWindow> window;
  return showSingleWindow(window);
}

AboutWindow::AboutWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint) {
  setObjectName("AboutWindow");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("");
  setFixedSize(415, 310);

  QLabel* heading = addLabel("StaticText2", "Programmupdates", {83, 24, 255, 28});
  styleLabel(heading, 24, true, "#FF0000");
  heading->setAlignment(Qt::AlignCenter);

  // Wider than the Mac layout's 260 pixels, about the same centre: the lines
  // run wider in the fonts of other systems.
  QLabel* purpose = addLabel("StaticText1", "für das Programm\n'Velmar'\nund zugehörige Programme\nvon\n",
                             {46, 64, 334, 88});
  styleLabel(purpose, 18, true, "#0000FF");
  purpose->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  QLabel* maker = addLabel("StaticText3", VELMAR_MAKER_NAME ", " VELMAR_MAKER_TOWN, {107, 164, 219, 20});
  styleLabel(maker, 0, true, "#000080");

  addLabel("StaticText11", "Mail:", {113, 197, 38, 20});
  QLabel* mail = addLabel("StaticText10", VELMAR_MAKER_MAIL, {149, 196, 170, 20});
  mail->setAlignment(Qt::AlignCenter);
  mail->setCursor(Qt::PointingHandCursor);
  mail->installEventFilter(this);

  auto* check = new QPushButton("nach Update suchen", this);
  check->setObjectName("PushButton1");
  check->setGeometry(133, 238, 166, 20);
  connect(check, &QPushButton::clicked, this, &AboutWindow::PushButton1_Action);

  QLabel* versionCaption = addLabel("StaticText5", "Version vom ", {125, 270, 89, 20});
  styleLabel(versionCaption, 0, true, "#D2060B");
  versionCaption->setAlignment(Qt::AlignCenter);
  QLabel* version = addLabel("StaticText4", kVersionDate, {219, 270, 88, 20});
  styleLabel(version, 0, true, "#D2060B");

  Module1::WindowToCenter(this);
}

QLabel* AboutWindow::addLabel(const char* name, const QString& text, const QRect& geometry) {
  auto* label = new QLabel(text, this);
  label->setObjectName(name);
  label->setGeometry(geometry);
  return label;
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && watched->objectName() == "StaticText10") {
    StaticText10_MouseDown();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void AboutWindow::StaticText10_MouseDown() { Dialogs::current().openMailto(VELMAR_MAKER_MAIL); }

void AboutWindow::PushButton1_Action() {
  auto updater = std::make_unique<cAutoUpdate>();
  updater->CheckVersion2(this);
  cAutoUpdate::KeepWhileDownloading(std::move(updater));
}

}  // namespace velmar
