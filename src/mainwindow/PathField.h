// A text area that holds one folder path.
#pragma once

#include <QPlainTextEdit>

namespace velmar {

// Several lines tall so a long path shows whole, but it holds one path: Tab
// moves the focus on, Return types nothing, and a pasted tab or line break
// is dropped.
class PathField : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit PathField(QWidget* parent = nullptr);

  // The text as a path: without tabs or line breaks, whichever way they came in.
  QString path() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace velmar
