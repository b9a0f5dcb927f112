// The hook long loops call once per item so that a user interface stays responsive.
#include "platform/Yield.h"

#include <utility>

namespace velmar {

namespace {

std::function<void()>& yieldHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void Yield() {
  if (const auto& hook = yieldHook()) {
    hook();
  }
}

void SetYieldHook(std::function<void()> hook) { yieldHook() = std::move(hook); }

}  // namespace velmar
