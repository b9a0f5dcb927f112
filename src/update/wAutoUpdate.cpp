// The download's progress window: title line, bar, megabytes received and "Abbruch".
#include "update/wAutoUpdate.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <limits>

#include "update/cAutoUpdate.h"

namespace velmar {
namespace {

// Megabytes here are binary, 2^20 bytes, as Megabytes() and the "MB" text use them.
constexpr qint64 kBytesPerMegabyte = 1048576;
constexpr qint64 kHundredths = 100;
// The bar starts at 0 of 100 until the first ShowProgress sets its real range.
constexpr int kInitialMaximum = 100;
constexpr int kProgressTextPixels = 10;

// The update window last shown; a hidden one counts as none and the next show makes a new one.
QPointer<wAutoUpdate> theWindow;

// A progress bar counts in int: large sizes are shifted down together.
int shiftFor(qint64 total) {
  // For example, a total of 5,000,000,000 is above INT_MAX (2,147,483,647). Shifting by 1 still
  // gives 2,500,000,000, and shifting by 2 gives 1,250,000,000, so the result is 2.
  int shift = 0;
  while ((total >> shift) > std::numeric_limits<int>::max()) ++shift;
  return shift;
}

}  // namespace

wAutoUpdate* wAutoUpdate::current() {
  // A window closed by hand is deleted through WA_DeleteOnClose, which makes the QPointer null, so
  // both that case and a hidden window lead to a fresh, unparented window.
  if (theWindow.isNull() || theWindow->isHidden()) {
    theWindow = new wAutoUpdate;
    theWindow->show();
  }
  return theWindow;
}

wAutoUpdate* wAutoUpdate::existing() {
  return theWindow.isNull() || theWindow->isHidden() ? nullptr : theWindow.data();
}

wAutoUpdate::wAutoUpdate(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                          Qt::CustomizeWindowHint) {
  setObjectName(QStringLiteral("wAutoUpdate"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(kWidth, kHeight);

  stTitle = new QLabel(this);
  stTitle->setObjectName(QStringLiteral("stTitle"));
  stTitle->setGeometry(20, 17, 360, 20);
  QFont bold = stTitle->font();
  bold.setBold(true);
  stTitle->setFont(bold);

  pbDownload = new QProgressBar(this);
  pbDownload->setObjectName(QStringLiteral("pbDownload"));
  pbDownload->setGeometry(20, 49, 360, 20);
  pbDownload->setRange(0, kInitialMaximum);
  pbDownload->setValue(0);
  pbDownload->setTextVisible(false);

  stProgress = new QLabel(this);
  stProgress->setObjectName(QStringLiteral("stProgress"));
  stProgress->setGeometry(20, 70, 253, 20);
  QFont small = stProgress->font();
  small.setPixelSize(kProgressTextPixels);
  stProgress->setFont(small);

  btnCancel = new QPushButton(QStringLiteral("Abbruch"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(300, 81, 80, 20);
  btnCancel->setAutoDefault(false);
  btnCancel->setDefault(false);
  connect(btnCancel, &QPushButton::clicked, this, &wAutoUpdate::btnCancel_Action);
}

void wAutoUpdate::Associate(cAutoUpdate* updater) { mUpdater = updater; }

void wAutoUpdate::ShowTitle(const QString& text) { stTitle->setText(text); }

void wAutoUpdate::ShowProgress(qint64 received, qint64 total) {
  if (total < 0) {
    // A range of 0 to 0 puts QProgressBar into its busy mode, with no value shown.
    pbDownload->setRange(0, 0);
  } else {
    // The maximum and the value are shifted by the same amount, so the bar's fill keeps its
    // proportion.
    int shift = shiftFor(total);
    pbDownload->setRange(0, static_cast<int>(total >> shift));
    pbDownload->setValue(static_cast<int>(received >> shift));
  }
  stProgress->setText(ProgressText(received, total));
}

QString wAutoUpdate::ProgressText(qint64 received, qint64 total) {
  QString text = Megabytes(received) + QStringLiteral(" MB");
  if (total >= 0) text += QStringLiteral(" von ") + Megabytes(total) + QStringLiteral(" MB");
  return text;
}

QString wAutoUpdate::Megabytes(qint64 bytes) {
  // This rounds to the nearest hundredth. For example, 1,572,864 bytes gives (157,286,400 +
  // 524,288) / 1,048,576 = 150 hundredths, which becomes "1" + ".50" and is then trimmed to "1.5".
  const qint64 hundredths = (bytes * kHundredths + kBytesPerMegabyte / 2) / kBytesPerMegabyte;
  QString text = QString::number(hundredths / kHundredths);
  // The trimming loop runs only when there is a fraction, so a whole number such as "10" never
  // loses its zero. A fraction of 5 is padded to "05".
  if (qint64 fraction = hundredths % kHundredths; fraction != 0) {
    text += QLatin1Char('.') + QString::number(fraction).rightJustified(2, QLatin1Char('0'));
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  }
  return text;
}

void wAutoUpdate::btnCancel_Action() {
  // mUpdater is a QPointer, so it is null once the download object has deleted itself.
  if (mUpdater) mUpdater->Close();
  close();
}

void wAutoUpdate::closeEvent(QCloseEvent* event) {
  // Only a close from the window system is spontaneous. The close() in btnCancel_Action is not, so
  // Close is not called twice.
  if (event->spontaneous() && mUpdater) mUpdater->Close();
  QWidget::closeEvent(event);
}

}  // namespace velmar
