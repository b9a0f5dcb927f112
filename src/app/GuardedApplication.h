#pragma once

#include <QApplication>

namespace velmar {

// The last resort for an exception that no handler caught: Qt cannot unwind
// through its event loop, so it is reported here and the application ends.
class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace velmar
