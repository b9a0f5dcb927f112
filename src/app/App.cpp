// The application shell: start-up, the menu bar and its commands, and the hooks that show the About and main windows.
#include "app/App.h"

#include <QCoreApplication>
#include <QMenu>
#include <utility>

#include "app/Menu.h"
#include "app/Module1.h"
#include "platform/Exceptions.h"
#include "platform/qt/DistinctMessageDialogs.h"

namespace velmar {
namespace {

// The one application object while it lives; a second one is refused.
App* instance = nullptr;

}  // namespace

App::App() {
  if (instance != nullptr) throw RuntimeError("App exists already");
  instance = this;
}

App::~App() { instance = nullptr; }

App& App::current() {
  if (instance == nullptr) throw RuntimeError("no App");
  return *instance;
}

void App::setAboutWindowHook(std::function<void()> show) { mShowAboutWindow = std::move(show); }

void App::setMainWindowHook(std::function<void()> show) { mShowMainWindow = std::move(show); }

Menu* App::createMenuBar(QWidget* window) {
  auto* menu = new Menu(window);
  connect(menu->item("Ueber"), &QAction::triggered, this, &App::_Ueber_Action);
  connect(menu->item("Updates"), &QAction::triggered, this, &App::_Updates_Action);
  connect(menu->item("FileQuit"), &QAction::triggered, this, &App::_FileQuit_Action);
  for (QMenu* each : menu->findChildren<QMenu*>()) {
    connect(each, &QMenu::aboutToShow, this, [this, menu] { Event_EnableMenuItems(*menu); });
  }
  return menu;
}

void App::startUp() {
  DistinctMessageDialogs once;
  Event_Open();
  _Updates_Action();
}

void App::Event_Open() { Module1::loadPrefs(); }

void App::Event_EnableMenuItems(Menu& menu) {
  menu.item("Updates")->setEnabled(true);
  menu.item("Ueber")->setEnabled(true);
}

bool App::_Ueber_Action() {
  if (mShowAboutWindow) mShowAboutWindow();
  return true;
}

bool App::_Updates_Action() {
  if (mShowMainWindow) mShowMainWindow();
  return true;
}

bool App::_FileQuit_Action() {
  QCoreApplication::exit(0);
  return true;
}

}  // namespace velmar
