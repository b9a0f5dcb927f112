// The modal progress window of long work: shown after a delay, keeps input from other windows, hears "Abbruch".
#include "views/ProgressWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace velmar {
namespace {

// The bar counts in thousandths, since a byte count overflows its int range.
constexpr int kBarSteps = 1000;
// Work reports progress per chunk; redrawing the text each time would cost more than the work.
constexpr qint64 kRedrawIntervalMs = 50;
constexpr int kWidth = 360;

// How long an operation runs before its window appears; tests shorten it.
std::chrono::milliseconds& showDelay() {
  static std::chrono::milliseconds delay = ProgressWindow::kShowDelay;
  return delay;
}

bool isUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

QString bytesText(std::uint64_t done, std::uint64_t total) {
  QLocale locale;
  return QStringLiteral("%1 von %2 Bytes")
      .arg(locale.toString(static_cast<qulonglong>(done)), locale.toString(static_cast<qulonglong>(total)));
}

}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent, const QString& title, const QString& action, std::uint64_t total)
    : QDialog(parent), mTotal(total) {
  setObjectName(QStringLiteral("ProgressWindow"));
  setWindowTitle(title);
  setWindowModality(Qt::ApplicationModal);
  setFixedWidth(kWidth);

  auto* layout = new QVBoxLayout(this);
  mAction = new QLabel(action, this);
  mAction->setObjectName(QStringLiteral("ProgressAction"));
  mAction->setWordWrap(true);
  mBar = new QProgressBar(this);
  mBar->setRange(0, kBarSteps);
  mBar->setTextVisible(false);
  mBytes = new QLabel(bytesText(0, total), this);
  mBytes->setObjectName(QStringLiteral("ProgressBytes"));
  mCancel = new QPushButton(QStringLiteral("Abbruch"), this);
  mCancel->setObjectName(QStringLiteral("Abbruch"));
  mCancel->setAutoDefault(false);
  connect(mCancel, &QPushButton::clicked, this, &ProgressWindow::reject);
  layout->addWidget(mAction);
  layout->addWidget(mBar);
  layout->addWidget(mBytes);
  layout->addWidget(mCancel, 0, Qt::AlignRight);

  qApp->installEventFilter(this);
  // A timer, so the window appears even while one long step reports nothing.
  QTimer::singleShot(showDelay(), this, &ProgressWindow::showProgress);
}

ProgressWindow::~ProgressWindow() { qApp->removeEventFilter(this); }

void ProgressWindow::setShowDelay(std::chrono::milliseconds delay) { showDelay() = delay; }

void ProgressWindow::setDone(std::uint64_t done) {
  mDone = std::min(done, mTotal);
  if (!isVisible() || (mSinceRedrawn.isValid() && mSinceRedrawn.elapsed() < kRedrawIntervalMs)) return;
  mSinceRedrawn.start();
  mBar->setValue(mTotal == 0 ? kBarSteps : static_cast<int>(mDone * kBarSteps / mTotal));
  mBytes->setText(bytesText(mDone, mTotal));
}

void ProgressWindow::showProgress() {
  show();
  raise();
  setDone(mDone);
}

void ProgressWindow::reject() { mCancelled = true; }

// A modal dialog opened during the work (a message box) gets its input.
bool ProgressWindow::isOutsideThisWindow(QObject* watched) const {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return false;
  QWidget* window = widget->window();
  return window != this && window != QApplication::activeModalWidget();
}

bool ProgressWindow::eventFilter(QObject* watched, QEvent* event) {
  if (!isUserInput(event->type()) || !isOutsideThisWindow(watched)) return QDialog::eventFilter(watched, event);
  // A close event arrives accepted; ignored, the window stays open.
  event->ignore();
  return true;
}

}  // namespace velmar
