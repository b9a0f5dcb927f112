// The text area of one folder path: Tab moves on, Return and pasted line breaks are dropped.
#include "mainwindow/PathField.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>

namespace velmar {
namespace {

// Tabs and every kind of line break, the paragraph separator of the text area included.
QString withoutBreaks(QString text) {
  static const QRegularExpression breaks(QStringLiteral("[\\t\\r\\n\\x{2028}\\x{2029}]"));
  return text.remove(breaks);
}

}  // namespace

PathField::PathField(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Paths have no blanks to break at.
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

QString PathField::path() const { return withoutBreaks(toPlainText()); }

void PathField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->ignore();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void PathField::insertFromMimeData(const QMimeData* source) {
  if (source->hasText()) insertPlainText(withoutBreaks(source->text()));
}

}  // namespace velmar
