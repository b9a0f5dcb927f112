#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "mainwindow/Window1TestSupport.h"
#include "views/Window11.h"

namespace velmar::test {
namespace {

class Window1ProgramFolderTest : public Window1Test {
 protected:
  void TearDown() override {
    if (Window11* open = openWindow11()) open->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Window1Test::TearDown();
  }

  static Window11* openWindow11() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<Window11*>(widget);
      if (window && window->isVisible()) return window;
    }
    return nullptr;
  }

  static void showProgramPath(Window1& window, const std::string& text) {
    control<QPlainTextEdit>(window, "PfadProgramm")->setPlainText(QString::fromStdString(text));
  }
};

TEST_F(Window1ProgramFolderTest, FolderChosenInTheStructureWindowIsShownButNotStored) {
  makeFolder("Programme/Velmar");
  std::string other = makeFolder("Programme/Andere");
  Module1::VelmarPfad = path("Programme/Velmar");
  Window1& window = makeWindow();
  showProgramPath(window, Module1::VelmarPfad);
  control<QPushButton>(window, "PushButton3")->click();

  EXPECT_EQ(Module1::showitem.AbsolutePath(), path("Programme"));
  QPointer<Window11> structure = openWindow11();
  ASSERT_NE(structure, nullptr);
  Module1::showitem = FolderItem(other);
  structure->DirView1_DoubleClick();

  EXPECT_EQ(control<QPlainTextEdit>(window, "PfadProgramm")->toPlainText().toStdString(), other);
  EXPECT_EQ(control<QLineEdit>(window, "ProgrOrdnerName")->text(), "Andere");
  EXPECT_EQ(Module1::VelmarPfad, path("Programme/Velmar")) << "stored only by \"sichern\"";
  EXPECT_FALSE(structure->isVisible());
}

TEST_F(Window1ProgramFolderTest, APathThatNamesNothingOpensNoWindow) {
  Window1& window = makeWindow();
  for (const std::string& text : {std::string(), path("vanished")}) {
    showProgramPath(window, text);
    control<QPushButton>(window, "PushButton3")->click();
    EXPECT_EQ(openWindow11(), nullptr) << text;
  }
  EXPECT_TRUE(mDialogs.calls.empty());
}

}  // namespace
}  // namespace velmar::test
