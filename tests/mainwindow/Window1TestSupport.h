#pragma once

#include <QApplication>
#include <QButtonGroup>
#include <QRadioButton>
#include <memory>
#include <string>

#include "app/AppTestSupport.h"
#include "mainwindow/Window1.h"

namespace velmar::test {

inline const char* variantName(PlatformVariant variant) { return variant == PlatformVariant::Mac ? "Mac" : "Windows"; }

// The application shell's scratch folder and scripted dialogs, plus main
// windows of either variant. Closing a test's last window must not quit the
// application that the other tests share.
class Window1Test : public AppShellTest {
 protected:
  void SetUp() override {
    AppShellTest::SetUp();
    mQuitOnLastWindowClosed = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
  }

  void TearDown() override {
    mWindows.clear();
    QApplication::setQuitOnLastWindowClosed(mQuitOnLastWindowClosed);
    AppShellTest::TearDown();
  }

  Window1& makeWindow(PlatformVariant variant = PlatformVariant::Mac) {
    mWindows.push_back(std::make_unique<Window1>(variant));
    return *mWindows.back();
  }

  template <typename Control>
  static Control* control(const Window1& window, const char* name) {
    auto* found = window.findChild<Control*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // Radio button Prgr(index).
  static QRadioButton* Prgr(const Window1& window, int index) {
    return qobject_cast<QRadioButton*>(window.findChild<QButtonGroup*>()->button(index));
  }

  std::vector<std::unique_ptr<Window1>> mWindows;
  bool mQuitOnLastWindowClosed = true;
};

}  // namespace velmar::test
