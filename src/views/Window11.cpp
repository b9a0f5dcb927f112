// "Ordnerstruktur": the window in which the user picks a program folder from a tree.
#include "views/Window11.h"

#include <QLabel>
#include <QPushButton>

#include "app/Module1.h"
#include "platform/qt/Dialogs.h"
#include "views/DirViewList.h"
#include "views/LayoutFont.h"
#include "views/SingleWindow.h"
#include "views/TextColour.h"

namespace velmar {

// One window at a time: the static QPointer becomes null when the window deletes itself on close,
// and a later call then builds a new one and reads the folder again.
Window11* Window11::open() {
  static QPointer<Window11> window;
  return showSingleWindow(window);
}

namespace {

// The window size the geometries below are laid out for; placeControls moves and stretches them by
// how far the current size differs from it.
constexpr QSize kSize{408, 395};
// Where the controls stand at that size. The tree keeps its distance to all
// four edges; the caption and the button keep theirs to the left and bottom.
constexpr QRect kTreeGeometry{5, 5, 398, 350};
constexpr QRect kCaptionGeometry{22, 363, 230, 20};
constexpr QRect kCloseGeometry{286, 364, 95, 20};
constexpr int kTreeTextPixels = 10;
constexpr QRgb kCaptionRed = 0xd2060b;

}  // namespace

Window11::Window11(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("Window11");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Ordnerstruktur");
  setMinimumSize(64, 64);
  setFont(LayoutFont::make());

  mDirView1 = new DirViewList(this);
  mDirView1->setObjectName("DirView1");
  // Two columns, name and size; the date column is left out.
  mDirView1->setColumnCount(2);
  mDirView1->displayFinderIcons = true;
  mDirView1->setFont(LayoutFont::make(kTreeTextPixels));

  mLabel1 = new QLabel("Auswahl durch Doppelklick", this);
  mLabel1->setObjectName("Label1");
  mLabel1->setFont(LayoutFont::make(LayoutFont::kTextPixels, LayoutFont::Weight::Bold));
  setTextColour(*mLabel1, kCaptionRed);

  mPushButton1 = new QPushButton("Schließen", this);
  mPushButton1->setObjectName("PushButton1");
  connect(mPushButton1, &QPushButton::clicked, this, &QWidget::close);

  resize(kSize);
  // Placed here directly, because a window that is not yet shown may get its resize event only
  // when it appears.
  placeControls();
  connect(mDirView1, &DirViewList::DoubleClick, this, &Window11::DirView1_DoubleClick);
  mDirView1->scanDir(Module1::showitem.Parent());
}

void Window11::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeControls();
}

void Window11::placeControls() {
  // Example: at 508 by 445, grown is 100 by 50, so the tree spans 498 by 400 and the caption and
  // button move down to y 413 and 414; a window smaller than kSize gives a negative grown.
  QSize grown = size() - kSize;
  mDirView1->setGeometry(kTreeGeometry.adjusted(0, 0, grown.width(), grown.height()));
  mLabel1->setGeometry(kCaptionGeometry.translated(0, grown.height()));
  mPushButton1->setGeometry(kCloseGeometry.translated(0, grown.height()));
}

void Window11::DirView1_DoubleClick() {
  // The list sets showitem to the double-clicked row before its DoubleClick signal fires; anything
  // but a folder shows a message and leaves the window open.
  FolderItem chosen = Module1::showitem;
  if (!chosen.IsFolder()) {
    Dialogs::current().messageBox("Bitte einen Ordner für das Programm wählen.");
    return;
  }
  emit folderChosen(chosen);
  close();
}

}  // namespace velmar
