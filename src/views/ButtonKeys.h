// The keys that press a focused button, for controls that act as one.
#pragma once

#include <QKeyEvent>

namespace velmar {

inline bool pressesButton(const QKeyEvent& key) {
  return key.key() == Qt::Key_Space || key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

}  // namespace velmar
