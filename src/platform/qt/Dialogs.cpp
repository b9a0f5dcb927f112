// The dialogs in force: installing an implementation and reaching it.
#include "platform/qt/Dialogs.h"

#include <utility>

#include "platform/Exceptions.h"

namespace velmar {
namespace {

Dialogs*& installed() {
  static Dialogs* dialogs = nullptr;
  return dialogs;
}

}  // namespace

Dialogs& Dialogs::current() {
  if (installed() == nullptr) throw RuntimeError("no Dialogs implementation installed");
  return *installed();
}

Dialogs* Dialogs::install(Dialogs* dialogs) { return std::exchange(installed(), dialogs); }

}  // namespace velmar
