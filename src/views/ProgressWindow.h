// The modal progress window of long work: what is done, bytes done of the total, "Abbruch".
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velmar {

// Shown only when the work runs longer than the show delay; from the start it
// keeps the user's input away from every other window, so no handler runs in
// the middle of the work. The work must yield to the event loop (Yield) for
// the window to appear and for "Abbruch" to be heard; the work asks
// cancelled() and stops itself.
class ProgressWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kShowDelay{500};

  // total is the number of bytes the work will have done at its end.
  ProgressWindow(QWidget* parent, const QString& title, const QString& action, std::uint64_t total);
  ~ProgressWindow() override;

  // Bytes done so far; shown at most every few hundredths of a second.
  void setDone(std::uint64_t done);
  bool cancelled() const { return mCancelled; }

  // The delay for windows made afterwards; tests and benchmarks change it.
  static void setShowDelay(std::chrono::milliseconds delay);

 public slots:
  // "Abbruch", Escape and the close box all cancel; the window stays until the work ends.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showProgress();
  bool isOutsideThisWindow(QObject* watched) const;

  QLabel* mAction = nullptr;
  QLabel* mBytes = nullptr;
  QProgressBar* mBar = nullptr;
  QPushButton* mCancel = nullptr;
  std::uint64_t mTotal;
  std::uint64_t mDone = 0;
  QElapsedTimer mSinceRedrawn;  // invalid until the first redraw
  bool mCancelled = false;
};

}  // namespace velmar
