#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velmar {

class cAutoUpdate;

// The progress window of a download: a title line, a bar, the megabytes
// received and "Abbruch". There is one at a time; it belongs to the download
// associated with it last.
class wAutoUpdate : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 121;

  // The open window, or a new one, shown; an open one is not brought to the front.
  static wAutoUpdate* current();
  // The open window, or nullptr.
  static wAutoUpdate* existing();

  explicit wAutoUpdate(QWidget* parent = nullptr);

  void Associate(cAutoUpdate* updater);
  cAutoUpdate* Updater() const { return mUpdater; }

  void ShowTitle(const QString& text);
  // total < 0: the server announced none; the bar then only shows that data moves.
  void ShowProgress(qint64 received, qint64 total);
  // "1.5 MB von 10 MB"; "1.5 MB" without a total.
  static QString ProgressText(qint64 received, qint64 total);
  // Megabytes of 1048576 bytes, rounded to hundredths, without trailing zeros.
  static QString Megabytes(qint64 bytes);

  // Ends the associated download, then closes the window.
  void btnCancel_Action();

 protected:
  // Closing the window by hand ends the download as "Abbruch" does.
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* stTitle = nullptr;
  QProgressBar* pbDownload = nullptr;
  QLabel* stProgress = nullptr;
  QPushButton* btnCancel = nullptr;
  QPointer<cAutoUpdate> mUpdater;
};

}  // namespace velmar
