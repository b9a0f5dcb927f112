// Installs the Yield hook that runs the Qt event loop, at most once per interval.
#include "platform/qt/EventLoopYield.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/Yield.h"

namespace velmar {

void EventLoopYield::install() {
  SetYieldHook([timer = QElapsedTimer()]() mutable {
    if (timer.isValid() && timer.elapsed() < kIntervalMs) return;
    QCoreApplication::processEvents();
    timer.start();
  });
}

}  // namespace velmar
