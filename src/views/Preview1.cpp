// The text window that shows the main window's info text.
#include "views/Preview1.h"

#include <QTextEdit>
#include <QVBoxLayout>

#include "app/Module1.h"
#include "views/SingleWindow.h"

namespace velmar {

// The static QPointer becomes null when the window deletes itself on close, so showSingleWindow
// then builds a new one instead of showing a dead window.
Preview1* Preview1::open() {
  static QPointer<Preview1> window;
  return showSingleWindow(window);
}

Preview1::Preview1(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("Preview1");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Textfeld");
  resize(672, 546);

  mTextArea1 = new QTextEdit(this);
  mTextArea1->setObjectName("TextArea1");
  mTextArea1->setAcceptRichText(true);
  mTextArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The point size is changed on a copy of the area's own font, so its family stays as it was.
  QFont font = mTextArea1->font();
  font.setPointSize(14);
  mTextArea1->setFont(font);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(11, 0, 9, 20);
  layout->addWidget(mTextArea1);

  Module1::WindowToCenter(this);
}

}  // namespace velmar
