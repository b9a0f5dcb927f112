#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace velmar {

// What the installer is for, the maker's contact and the version date. The
// maker's name, town and e-mail address are build settings.
class AboutWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kVersionDate = "04.11.2016";

  // The one window: created and centred on the screen when it is not open,
  // then shown and brought to the front. It deletes itself when closed.
  static AboutWindow* open();

  explicit AboutWindow(QWidget* parent = nullptr);

  // Opens a new mail message to the maker.
  void StaticText10_MouseDown();
  // "nach Update suchen": the installer's own update check.
  void PushButton1_Action();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* addLabel(const char* name, const QString& text, const QRect& geometry);
};

}  // namespace velmar
