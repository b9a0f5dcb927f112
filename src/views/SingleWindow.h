#pragma once

#include <QPointer>

namespace velmar {

// Shows the one window held in window, creating it when none is open, and
// brings it to the front. A closed window deletes itself but stays hidden
// until its deferred deletion; a new one replaces it.
template <class Window>
Window* showSingleWindow(QPointer<Window>& window) {
  if (!window || window->isHidden()) window = new Window;
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

}  // namespace velmar
