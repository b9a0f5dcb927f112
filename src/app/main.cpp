// The installer's start: the application, its folder, German texts, dialogs, update server and window hooks.
#include <QDir>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/AppFolder.h"
#include "app/GermanQtTexts.h"
#include "app/GuardedApplication.h"
#include "mainwindow/Window1.h"
#include "platform/qt/EventLoopYield.h"
#include "platform/qt/QtDialogs.h"
#include "update/UpdateServer.h"
#include "views/AboutWindow.h"

int main(int argc, char* argv[]) {
  velmar::GuardedApplication application(argc, argv);
  velmar::GuardedApplication::setApplicationName("Velmar Install");
  if (velmar::GermanQtTexts::install(application) == nullptr) {
    qWarning("Qt's German texts (%s.qm) are missing in %s: the standard dialogs stay English.",
             velmar::GermanQtTexts::kFileBaseName, qPrintable(velmar::GermanQtTexts::folder()));
  }

  std::vector<std::string> arguments;
  for (const QString& argument : velmar::GuardedApplication::arguments())
    arguments.push_back(argument.toStdString());
  std::string appFolder =
      velmar::AppFolder::resolve(arguments, velmar::GuardedApplication::applicationDirPath().toStdString());
  // A demo or test folder may not exist yet; the settings and Downloads go there.
  QDir().mkpath(QString::fromStdString(appFolder));
  velmar::AppFolder::set(appFolder);
  velmar::UpdateServer::set(velmar::UpdateServer::resolve(arguments));

  velmar::QtDialogs dialogs;
  velmar::Dialogs::install(&dialogs);
  velmar::EventLoopYield::install();

  velmar::App app;
  app.setMainWindowHook([] { velmar::Window1::showMainWindow(); });
  app.setAboutWindowHook([] { velmar::AboutWindow::open(); });
  // A global menu bar outlives a closed main window, and "zu den Updates" brings
  // one back. Elsewhere the menu bar closes with the window, so closing the last
  // window ends the application (Qt's default).
#ifdef Q_OS_MACOS
  velmar::GuardedApplication::setQuitOnLastWindowClosed(false);
#endif
  app.startUp();
  return velmar::GuardedApplication::exec();
}
