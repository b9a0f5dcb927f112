#pragma once

#include <QWidget>

class QTextEdit;

namespace velmar {

// The text window in which the main window shows its info text.
class Preview1 : public QWidget {
  Q_OBJECT

 public:
  // The one window: created (text size 14, centred on the screen) when it is
  // not open, then shown and brought to the front; the caller sets the title
  // and the text. It deletes itself when closed.
  static Preview1* open();

  explicit Preview1(QWidget* parent = nullptr);

  QTextEdit* textArea() const { return mTextArea1; }

 private:
  QTextEdit* mTextArea1;
};

}  // namespace velmar
