// The application that reports an exception no handler caught and ends.
#include "app/GuardedApplication.h"

#include <QDebug>
#include <exception>

namespace velmar {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    qCritical("velmar-install: unhandled exception: %s", error.what());
  } catch (...) {
    qCritical("velmar-install: unhandled exception");
  }
  QCoreApplication::exit(1);
  return false;
}

}  // namespace velmar
