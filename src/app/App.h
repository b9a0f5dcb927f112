#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace velmar {

class Menu;

// The application shell: loads the settings at start and answers the menu
// commands. The windows it shows join through the two hooks, which stay
// empty (the command does nothing) until a window is registered.
class App : public QObject {
  Q_OBJECT

 public:
  App();
  ~App() override;

  // The one instance; raises RuntimeError when there is none.
  static App& current();

  // Show the window, creating it when it is not open, and bring it to the front.
  void setAboutWindowHook(std::function<void()> show);
  void setMainWindowHook(std::function<void()> show);

  // A menu bar for window (which owns it), with the menu commands bound to this application.
  Menu* createMenuBar(QWidget* window);

  // The start after the application object exists: its own load of the
  // settings, then the default window, which loads them again. A message
  // that both loads give is shown once.
  void startUp();

  void Event_Open();
  void Event_EnableMenuItems(Menu& menu);
  bool _Ueber_Action();
  bool _Updates_Action();
  // Ends the event loop at once; nothing is saved here.
  bool _FileQuit_Action();

 private:
  std::function<void()> mShowAboutWindow;
  std::function<void()> mShowMainWindow;
};

}  // namespace velmar
